// Every option of both programs, one row each. getopt's short string and long
// options, --help's option lines, the check that each option fits the run and
// the dispatch of the operations all come from this table: an option or an
// operation is added as one row in option_table.cpp (and its handler there).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/parsed_command_line.h"

namespace app {

enum class Argument : uint8_t { none, required, optional };

// Which programs take the option.
enum class Programs : uint8_t { both, earom_only, earom_sim_only };

// The runs an option fits, one bit each: the menu (no operation, no operand),
// the burn of the FILE operand, and each operation (the bit of its Action).
using Runs = uint32_t;
constexpr Runs run_of(Action action) { return Runs{1} << (static_cast<unsigned>(action) + 1); }
inline constexpr Runs MENU_RUN = 1;
inline constexpr Runs BURN_RUN = run_of(Action::operator_face);
inline constexpr Runs READ_RUN = run_of(Action::read);
inline constexpr Runs WRITE_RUN = run_of(Action::write);
inline constexpr Runs VERIFY_RUN = run_of(Action::verify);
inline constexpr Runs BLANK_CHECK_RUN = run_of(Action::blank_check);
inline constexpr Runs FILL_RUN = run_of(Action::fill);
inline constexpr Runs SELF_TEST_RUN = run_of(Action::self_test);
inline constexpr Runs SET_RUN = run_of(Action::set);
inline constexpr Runs STABILITY_RUN = run_of(Action::stability);
inline constexpr Runs CHECKSUM_RUN = run_of(Action::checksum);
inline constexpr Runs CHECKSUM_FILE_RUN = run_of(Action::checksum_file);
inline constexpr Runs DUMP_RUN = run_of(Action::dump);
// Every run that reaches the chip: the operator's face and every operation
// but the checksum of a file.
inline constexpr Runs EVERY_RUN = MENU_RUN | BURN_RUN | READ_RUN | WRITE_RUN | VERIFY_RUN | BLANK_CHECK_RUN |
                                  FILL_RUN | SELF_TEST_RUN | SET_RUN | STABILITY_RUN | CHECKSUM_RUN | DUMP_RUN;
// Every run at all, the port reached or not.
inline constexpr Runs ANY_RUN = EVERY_RUN | CHECKSUM_FILE_RUN;

struct OptionRow {
    const char* name;                      // the long name, without "--"
    char letter = 0;                       // the short form; 0 for none
    Argument argument = Argument::none;
    const char* argument_name = nullptr;   // "FILE", for --help and messages
    const char* help = "";                 // --help's text; a '\n' starts an indented line
    Programs programs = Programs::both;
    const char* program_note = nullptr;    // why it is one program's: "the simulated chip"
    // The operation it selects (Action::operator_face: none); help and
    // version select theirs over any other.
    Action selects = Action::operator_face;
    // The operation it selects instead when its optional argument is given
    // (--checksum=FILE); Action::operator_face: the same one.
    Action selects_with_argument = Action::operator_face;
    Runs fits = EVERY_RUN;                 // an option that selects nothing: the runs it applies to
    bool repeatable = false;               // may be given more than once
    bool settings_default = false;         // may be a default in a settings file
    // Takes the option's argument (nullptr when an optional one is absent):
    // "" when taken, otherwise the fault, the usage error after "option '--NAME' ".
    std::string (*take)(CommandLine& line, const char* argument) = nullptr;
    // Takes the option as a settings file's default, where a default ranks
    // below what the run's files say (take where null).
    std::string (*take_default)(CommandLine& line, const char* argument) = nullptr;
    // An operation: runs it on the chip and returns its exit status.
    int (*run)(const CommandLine& line) = nullptr;
    // An operation's work before the first chip of the run (reading and
    // checking its load file); a fault ends the run through END_PROGRAM.
    void (*prepare)(const CommandLine& line) = nullptr;
};

std::span<const OptionRow> option_table();

// Whether the executable takes the option at all.
bool taken_by(const OptionRow& row, Executable executable);

// The run a parsed command line asks for: its operation, the burn of FILE or the menu.
Runs run_of_line(const CommandLine& line);

// The row of the option that selects the action, or nullptr.
const OptionRow* row_selecting(Action action);

// How a message names a run: "to --fill", "to the burn of FILE", "without an operation".
std::string run_phrase(Runs run);

}  // namespace app
