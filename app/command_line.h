// The command line of both executables: GNU-style options (getopt_long) for
// the batch operations, or the operator's face (the menu, or a burn of one
// FILE operand) when no operation is given.
//
// The options are the rows of app/option_table.h; parsing only reads the words
// and never touches the machine, so a usage error ends the run before anything
// reaches the port.
#pragma once

#include <string>

#include "app/parsed_command_line.h"

namespace app {

CommandLine parse_command_line(int argc, const char* const* argv, Executable executable);

// True for the actions that reach the port (the operator's face, the
// operations, the self-test); help, version and usage errors never do.
bool reaches_chip(const CommandLine& line);
// Whether the run may store a cell: the operator's face, and an operation
// that writes cells unless it is a dry run. A chip image opens for reading
// only for any other run.
bool stores_cells(const CommandLine& line);

// The --help text (one screen) and the --version line, newline-terminated.
std::string usage_text(const CommandLine& line);
std::string version_text(const CommandLine& line);

// The version alone: "1.0.0".
const char* program_version();

// True for an operation run on several programmers at once or on one chip
// after another (--repeat): one child process a programmer and a chip.
bool runs_a_bench(const CommandLine& line);

// Why the whole run cannot take the option (its long name), although it fits
// the run's operation: "does not apply to several programmers: trace one at
// a time"; empty when it can.
std::string whole_run_misfit(const CommandLine& line, const std::string& option);

// "Try 'earom --help' for more information."
std::string try_help_line(const CommandLine& line);

}  // namespace app
