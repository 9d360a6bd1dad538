// What a command line asks of the program once the option table has read it:
// the run (an operation, or the operator's face), its operand or the
// operation's argument, and the value of each option given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/operation_settings.h"
#include "batch/operation_table.h"
#include "seam/seam_types.h"
#include "seam/shown_text.h"

namespace app {

// Which executable parses: --chip belongs to earom-sim, --port to earom.
enum class Executable { earom, earom_sim };

// What the run is: an operation of batch/operation_table.h, the operator's
// face (the menu, or the burn of the FILE operand), help, version, or a
// usage error.
enum class Action {
    operator_face,
    operation,
    show_help,
    show_version,
    usage_error,
};

// A default that a settings file gave, and the line that gave it.
struct TakenSetting {
    std::string name;  // the option's long name: "log"
    ShownText place;   // "FILE:LINE"
};

struct CommandLine {
    Executable executable = Executable::earom_sim;
    std::string program_name;  // argv[0] without its folder, for messages: shown (ShownName)
    Action action = Action::operator_face;
    batch::Operation operation = batch::Operation::read;  // with Action::operation: which

    // The operator's face: the words after the options (the burn's FILE; two or
    // more give the too-many-parameters screen).
    std::vector<std::string> operands;

    // The operation's argument: its file (--read, --write, --verify,
    // --checksum=FILE), the --fill byte, the --set cells, the --stability reads.
    batch::OperationArguments arguments;

    // What the operation reads: --force, --only-changed, --quiet, --format,
    // --offset (and the program's name for its lines).
    batch::OperationSettings settings;

    std::string chip;               // --chip (earom-sim): the image file; empty for a new chip
    bool original_pc_port = false;  // --pc-port=original (earom-sim): the first PC's port
    platform::PortRequest port;     // --port (earom)
    std::string trace;              // --trace: the file of port accesses; empty for none
    // --chip-fault (earom-sim), as given: the simulator's own parser reads
    // them (simulator/chip_fault_text.h) before anything reaches the port.
    std::vector<std::string> chip_faults;
    // For each --chip-fault, the --chip given just before it (its index in
    // chips), or -1 where none was.
    std::vector<int> chip_fault_chips;
    uint32_t seed = 1;  // --seed (earom-sim): the flaky bits' random source

    // Every --chip and --port in the order given: two or more run the
    // operation on every programmer at once. chip and port hold the first.
    std::vector<std::string> chips;
    std::vector<platform::PortRequest> ports;
    std::vector<std::string> port_words;  // each --port as typed, to name its programmer

    bool merge_given = false;  // --merge: needs --reads
    // --no-journal: the old cells are not journaled before a write.
    bool no_journal = false;
    // Where the journals are: $XDG_STATE_HOME/earom, else ~/.local/state/earom
    // (programs/settings_reading.h); empty where neither is set.
    std::string journal_folder;

    bool repeat = false;  // --repeat: the operation again on the next chip until q
    std::string log;      // --log: the JSON Lines file; empty for none

    // The long names of the options given on the command line, in order; a
    // settings file's default never takes the place of one of them.
    std::vector<std::string> given_options;
    std::string config_file;  // --config: the one settings file to read
    bool no_config = false;   // --no-config: no settings file
    // For --help: each settings file sought, "PATH (read)" or "PATH (not found)".
    std::vector<std::string> settings_files;
    // Each settings file read, and each default taken from one (for the run's files, app/run_files.h).
    std::vector<std::string> settings_read;
    std::vector<TakenSetting> taken_settings;

    ShownText usage_error;  // with Action::usage_error: the line naming the fault
    // The fault is a settings file's ("FILE:LINE: ..."): it stands without
    // the program's name before it.
    bool usage_error_in_file = false;
};

}  // namespace app
