// The whole of a run of build/earom-sim after its process is set up: the
// command line parsed, the settings read, the FAULTs parsed once, then the
// run of one chip on the board given, or a bench with a board of its own in
// each child. The executable's main gives it the real clock, files and
// terminal; the test rig gives it its virtual clock, faked files, recording
// port and scripted keyboard, so that the main's own path runs in-process.
#pragma once

#include <functional>

#include "programs/settings_reading.h"
#include "seam/backends.h"

namespace simulator {
class SimulatedProgrammer;
}

struct SimulatorMachine {
    platform::Clock* clock = nullptr;
    platform::Files* files = nullptr;
    platform::Speaker* quiet_speaker = nullptr;  // the batch operations'
    // The board of a run of one chip, and what reaches it (the board itself,
    // or a test's recording port in front of it).
    simulator::SimulatedProgrammer* board = nullptr;
    platform::PrinterPort* board_access = nullptr;
    const SettingsPlaces* settings_places = nullptr;  // none when null
    // Before a batch operation or a bench reaches the chip: the ending
    // signals and SIGPIPE, where the process takes them.
    std::function<void()> before_operations;
    // The operator's face on the backends given: its terminal and speaker added.
    std::function<int(platform::Backends backends, const std::function<int(const platform::Backends&)>& run)>
        operator_face;
};

// argv[0] is the program's name. Returns the exit status.
int RUN_EAROM_SIM(const SimulatorMachine& machine, int argc, const char* const* argv);
