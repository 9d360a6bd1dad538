// The start of build/earom, up to the moment it holds no borrowed identity.
// Started set-user-ID or set-group-ID, it sets that identity aside at once,
// parses the command line, reads the settings files as the user, checks and
// opens every printer port of the run (run_ports.h) and gives the identity
// up for good; only then may the caller start the terminal, open any other
// file or fork. A run that reaches no chip opens no port.
#pragma once

#include <sys/types.h>

#include <vector>

#include "app/command_line.h"
#include "platform/printer_port/run_ports.h"
#include "programs/settings_reading.h"
#include "seam/backends.h"

struct StartedRun {
    app::CommandLine line;
    platform::RunPorts ports;
    // 0 or more: the run ends now with this status, its line written.
    int status = -1;
};

// files: for the settings files and standard error.
StartedRun start_earom_run(int argc, const char* const* argv, platform::PortMachine& machine, platform::Files& files,
                           const SettingsPlaces& places);
