// The wiring of a bench (batch/bench_run.h): its children started, read and
// waited for by platform/process/child_processes.h, each running its
// programmer's chip as a run of one chip would, its events sent back as
// records; its progress rows drawn through platform/terminal/progress_block.h;
// --repeat's question asked on the controlling terminal.
#pragma once

#include <functional>

#include "app/command_line.h"
#include "seam/backends.h"

// Builds the programmer of one of the line's programmers (index, and the
// line of that one alone) in its child process, calls run with the backends
// that reach it and returns its status (RUN_ON_PROGRAMMER).
using ProgrammerRun = std::function<int(size_t index, const app::CommandLine& one,
                                        const std::function<int(const platform::Backends&)>& run)>;

// backends: the parent's clock, files and speaker (the port and the terminal
// are not used). Returns the exit status.
int RUN_BENCH(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run);
