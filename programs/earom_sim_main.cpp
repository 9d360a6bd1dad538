// build/earom-sim: the program on the simulated programmer and the real clock
// (the run itself: earom_sim_run.h).
#include <csignal>

#include "platform/files/posix_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "programs/earom_sim_run.h"
#include "programs/settings_reading.h"
#include "simulator/simulated_programmer.h"

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing takes a closed stream's number.
    platform::occupy_closed_standard_descriptors();
    // A write past the file-size limit (ulimit -f) fails with EFBIG and its
    // line, as any write that fails does, instead of ending the run by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::RealClock clock;
    platform::PosixFiles files;
    platform::SilentSpeaker silent;
    simulator::SimulatedProgrammer board(clock);
    const SettingsPlaces places = settings_places_of_environment();
    SimulatorMachine machine;
    machine.clock = &clock;
    machine.files = &files;
    machine.quiet_speaker = &silent;
    machine.board = &board;
    machine.board_access = &board;
    machine.settings_places = &places;
    machine.before_operations = [] {
        platform::install_ending_signals();
        // A closed pipe on standard output is a write that fails (status 1 with
        // its line), not a death by SIGPIPE that a script might not look at.
        std::signal(SIGPIPE, SIG_IGN);
    };
    machine.operator_face = [](platform::Backends backends, const std::function<int(const platform::Backends&)>& run) {
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        backends.speaker = speaker.get();
        backends.terminal = &console.terminal();
        return run(backends);
    };
    return RUN_EAROM_SIM(machine, argc, argv);
}
