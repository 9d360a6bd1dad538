// The command line of both executables: GNU-style options (getopt_long) for
// the batch operations, or the operator's face (the menu, or a burn of one
// FILE operand) when no operation is given.
//
// One table holds every option of both programs; parsing only reads the words
// and never touches the machine, so a usage error ends the run before anything
// reaches the port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/load_file.h"

namespace app {

// Which executable parses: --chip belongs to earom-sim, --port to earom.
enum class Executable { earom, earom_sim };

enum class Action {
    operator_face,  // no operation: the menu, or the burn of the FILE operand
    read,
    write,
    verify,
    blank_check,
    fill,
    self_test,
    show_help,
    show_version,
    usage_error,
};

// --port: a ppdev device (a path) or an I/O base for direct port access.
struct PortChoice {
    std::string device;    // "/dev/parport1"; empty when not given
    uint16_t io_base = 0;  // 0x378; 0 when not given
    bool given() const { return !device.empty() || io_base != 0; }
};

struct CommandLine {
    Executable executable = Executable::earom_sim;
    std::string program_name;  // argv[0] without its folder, for messages
    Action action = Action::operator_face;

    // The operator's face: the words after the options (the burn's FILE; two or
    // more give the too-many-parameters screen).
    std::vector<std::string> operands;

    std::string file;         // --read, --write, --verify; "-" for a standard stream
    uint8_t fill_value = 0;   // --fill
    bool force = false;         // --force
    bool only_changed = false;  // --only-changed
    bool quiet = false;         // --quiet
    std::optional<image::FileFormat> format;  // --format; otherwise from the content / the name
    uint64_t offset = 0;                      // --offset: the file's address of cell 0
    std::string chip;   // --chip (earom-sim): the image file; empty for a new chip
    bool original_pc_port = false;  // --pc-port=original (earom-sim): the first PC's port
    PortChoice port;    // --port (earom)
    std::string trace;  // --trace: the file of port accesses; empty for none

    std::string usage_error;  // with Action::usage_error: the line naming the fault
};

CommandLine parse_command_line(int argc, const char* const* argv, Executable executable);

// True for the actions that reach the port (the operator's face, the
// operations, the self-test); help, version and usage errors never do.
bool reaches_chip(const CommandLine& line);
// True for the operations run without the full-screen terminal.
bool is_batch_operation(Action action);

// The --help text (one screen) and the --version line, newline-terminated.
std::string usage_text(const CommandLine& line);
std::string version_text(const CommandLine& line);

// "Try 'earom --help' for more information."
std::string try_help_line(const CommandLine& line);

}  // namespace app
