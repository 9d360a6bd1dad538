// Runs a program as a child process with a time limit: its standard input fed
// from a text, its standard output (and error) kept.
#pragma once

#include <string>
#include <vector>

namespace fakes {

struct ChildRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
    bool timed_out = false;  // killed after the time limit
    std::string error_output;  // standard error, where run_child_signalled keeps it apart
};

// arguments[0] is the program's path. environment: "NAME=value" to set,
// "NAME" alone to remove, on top of the test's own environment.
ChildRun run_child(const std::vector<std::string>& arguments, const std::string& input, int time_limit_ms,
                   const std::vector<std::string>& environment = {}, bool keep_standard_error = false);

// Runs a program with standard input empty, its standard output and standard
// error kept apart, and sends it the signal once after_ms have passed (0: no
// signal); SIGKILL at the time limit.
ChildRun run_child_signalled(const std::vector<std::string>& arguments, int signal_number, int after_ms,
                             int time_limit_ms);

// The executables' build folder (EAROM_BUILD_DIR, or "build").
std::string build_dir();


}  // namespace fakes
