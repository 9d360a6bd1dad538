// One whole run of the program on a set of backends, as an executable's main
// (or a test) performs it.
#pragma once

#include "seam/backends.h"

// Installs the backends, runs the program with the command line given (argv[0]
// being the program's name) and returns its exit status. The tone is silenced
// on the way out, whatever ended the run.
int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv);
