// A bench of chips: one operation on several programmers at once (--chip or
// --port given several times) and on one chip after another (--repeat).
//
// The program's own routines keep program-wide values, so each programmer's
// chip runs in a child process of its own, which installs its backends and
// runs the one operation exactly as a run of one chip would. The parent
// reads and checks the load file and opens the log before the first child,
// prefixes each child's result and fault lines with its programmer, draws
// one progress line per programmer on a terminal, writes the log's lines in
// the programmers' order, asks for the next chip on the controlling
// terminal, forwards the break key and the ending signals to every child and
// ends with the worst status of all.
#pragma once

#include <functional>

#include "app/command_line.h"
#include "seam/backends.h"

// Builds one programmer in its child process (the simulated chip of the
// line's --chip, or the port of its --port), calls run with it and returns
// its status, after reporting whatever the programmer itself saw.
using ProgrammerRun =
    std::function<int(const app::CommandLine& line, const std::function<int(platform::PrinterPort&)>& run)>;

// backends: the parent's clock, files and speaker (the port and the terminal
// are not used). Returns the exit status.
int RUN_BENCH(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run);
