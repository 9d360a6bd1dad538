// The whole program on the simulated programmer, a virtual clock, a recording
// speaker and a scripted keyboard. The chip lives as long as the rig, so one
// run can burn it and the next verify it. The 8255 starts in mode 80h, as
// start-up leaves it, so that a test can call an operation directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "programs/settings_reading.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/faked_files.h"
#include "tests/support/recording_port.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/seam_cut.h"
#include "tests/support/virtual_clock.h"

namespace fakes {

class ProgramRig {
public:
    ProgramRig();
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // Runs the program with these arguments (after its name); returns the exit status.
    int run(const std::vector<std::string>& arguments = {});
    // The executable whose command line run() parses, and its name (argv[0]).
    app::Executable executable = app::Executable::earom_sim;
    std::string program_name = "earom-sim";
    // Where run() looks for settings files; none when null.
    const SettingsPlaces* settings_places = nullptr;
    // Where run()'s journals are kept: a folder of the rig's own, made by
    // the first run that journals (with --chip) and removed with the rig.
    std::string journal_folder;

    // Runs one routine on the rig's backends; returns the exit status when it
    // ended the program, NOT_ENDED when it returned.
    static constexpr int NOT_ENDED = -1;
    int call(const std::function<void()>& routine);

    // The trace since the last clear, the writes to one register only.
    std::vector<uint8_t> writes_to(uint16_t address) const;
    void clear_records();

    VirtualClock clock;
    simulator::SimulatedProgrammer programmer{clock};
    RecordingPort port{programmer, clock};
    RecordingSpeaker speaker{clock};
    ScriptedTerminal keyboard;
    FakedFiles files;

    // When set, the port and the files pass through it (tests/support/seam_cut.h).
    SeamCut* seam_cut = nullptr;

    // The backends above, as the rig installs them.
    platform::Backends backends() {
        const platform::Backends own{&port, &clock, &speaker, &keyboard, &files};
        return seam_cut != nullptr ? seam_cut->wrap(own) : own;
    }

private:
    std::string own_state_folder_;  // what journal_folder is in first, removed with the rig
};

// Sets a cell of a chip image file (made with every cell FFh where there is
// none): what a run with --chip=IMAGE finds there, the board's own cells aside.
void set_image_cell(const std::string& image, int address, uint8_t value);

// Every cell of the rig's chip.
std::array<uint8_t, 2048> chip_of(const ProgramRig& rig);
// The cells that differ from a new chip's FFh, by address.
std::map<int, int> changed_cells(const simulator::SimulatedProgrammer& programmer);

}  // namespace fakes
