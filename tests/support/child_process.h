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
};

// arguments[0] is the program's path. environment: "NAME=value" to set,
// "NAME" alone to remove, on top of the test's own environment.
ChildRun run_child(const std::vector<std::string>& arguments, const std::string& input, int time_limit_ms,
                   const std::vector<std::string>& environment = {}, bool keep_standard_error = false);

// The executables' build folder (EAROM_BUILD_DIR, or "build").
std::string build_dir();


}  // namespace fakes
