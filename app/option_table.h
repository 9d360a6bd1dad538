// Every option of both programs, one row each. getopt's short string and long
// options, --help's option lines, the manual's options, the bash completion and
// the check that each option fits the run all come from this table: an option
// is added as one row in option_table.cpp (its handler there, the parser of its
// value in option_values.h). An operation is a row of batch/operation_table.h
// and the row here that selects it; where an option applies follows from the
// operations' properties.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/parsed_command_line.h"
#include "batch/operation_table.h"

namespace app {

enum class Argument : uint8_t { none, required, optional };

// Which programs take the option.
enum class Programs : uint8_t { both, earom_only, earom_sim_only };

// The run a parsed command line asks for, as an option's fit judges it: the
// menu, the burn of the FILE operand, or an operation.
struct Run {
    enum class Kind : uint8_t { menu, burn, operation };
    Kind kind = Kind::menu;
    const batch::OperationRow* operation = nullptr;  // with Kind::operation
};

// The runs an option applies to, from the operations' properties: the
// operator's face (the menu and the burn of FILE) or not, and the operations
// whose row passes the test.
struct Fit {
    bool operator_face;
    bool (*operation)(const batch::OperationRow& row);
};
// The runs that reach the port: the operator's face and every operation that needs a programmer.
inline constexpr Fit ON_THE_PORT{true, [](const batch::OperationRow& row) { return row.reaches_port; }};

// The manual's subsection of OPTIONS for an option that selects no
// operation; the operations have theirs, and help and version "Information".
enum class Topic : uint8_t { modifier, port_and_chip, bench, settings };

// What the bash completion offers for an option's argument.
enum class Completion : uint8_t { nothing, file_names, words };

struct OptionRow {
    const char* name;                      // the long name, without "--"
    char letter = 0;                       // the short form; 0 for none
    Argument argument = Argument::none;
    const char* argument_name = nullptr;   // "FILE", for --help and messages
    // --help's text; a '\n' starts an indented line, and a longer line is
    // wrapped. "{fits}" stands for the operations it applies to (--write,
    // --fill, --set), "{misfits}" for those on the chip it does not apply to.
    const char* help = "";
    Programs programs = Programs::both;
    const char* program_note = nullptr;    // why it is one program's: "the simulated chip"
    // The operation it selects, if any, and the one it selects instead when
    // its optional argument is given (--checksum=FILE).
    std::optional<batch::Operation> selects{};
    std::optional<batch::Operation> selects_with_argument{};
    // Help and version: the run they ask for, over any other.
    Action shows = Action::operator_face;
    Fit fits = ON_THE_PORT;                // an option that selects nothing: the runs it applies to
    bool repeatable = false;               // may be given more than once
    bool settings_default = false;         // may be a default in a settings file
    Topic topic = Topic::modifier;
    // The manual's description: roff, after the line that names the option.
    // Its placeholders are help's, and "{read only}" (the operations on the
    // chip that store no cell) and "{one programmer}" (those on the chip that
    // run on one programmer only).
    const char* manual = "";
    Completion completion = Completion::nothing;
    const char* completion_words = nullptr;  // with Completion::words: "ihex srec bin"
    // Takes the option's argument (nullptr when an optional one is absent):
    // "" when taken, otherwise the fault, the usage error after "option '--NAME' ".
    std::string (*take)(CommandLine& line, const char* argument) = nullptr;
    // Takes the option as a settings file's default, where a default ranks
    // below what the run's files say (take where null).
    std::string (*take_default)(CommandLine& line, const char* argument) = nullptr;
};

std::span<const OptionRow> option_table();

// Whether the executable takes the option at all.
bool taken_by(const OptionRow& row, Executable executable);
// The one program that takes it, "earom" or "earom-sim"; nullptr where both do.
const char* only_program(const OptionRow& row);

// The run a parsed command line asks for: its operation, the burn of FILE or the menu.
Run run_of_line(const CommandLine& line);

// Whether the option applies to the run.
bool fits(const OptionRow& row, const Run& run);

// The operand an operation's option takes after its argument ("B" of
// --compare A B), or nullptr.
const char* operand_of(const OptionRow& row);

// The row of the option that selects the operation.
const OptionRow& row_selecting(batch::Operation operation);

// The option that selects the operation, as --help and messages name it:
// "--fill", "--checksum=FILE".
std::string option_of(batch::Operation operation);

// How a message names a run: "to --fill", "to the burn of FILE", "without an operation".
std::string run_phrase(const Run& run);

}  // namespace app
