// One whole run of the program on a set of backends, as an executable's main
// (or a test) performs it.
#pragma once

#include "app/command_line.h"
#include "seam/backends.h"

// Installs the backends, runs what the command line asks for and returns the
// exit status. Help, version and usage errors use only the files backend (the
// port, the speaker and the terminal may be null for them). The batch
// operations run on a terminal of their own that writes plain lines to
// standard error (the terminal given is not used, and may be null); the
// operator's face uses the terminal given. The tone is silenced on the way
// out, whatever ended the run.
int RUN_PROGRAM_ON(const platform::Backends& backends, const app::CommandLine& line);

struct SettingsPlaces;

// The same after parsing argv (argv[0] being the program's name) for that
// executable, with the defaults of the settings files found at the places
// given (none when null).
int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv,
                   app::Executable executable = app::Executable::earom_sim,
                   const SettingsPlaces* settings_places = nullptr);
