// The run's files described and checked before anything is opened
// (app/run_files.h), each name resolved through the files backend given.
#pragma once

#include "app/parsed_command_line.h"
#include "seam/backends.h"

// Installs files as the backend of the seam's file calls for the check: two
// roles that name one file make the line a usage error.
void check_run_files(app::CommandLine& line, platform::Files& files);
