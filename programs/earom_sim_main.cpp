// build/earom-sim: the program on the simulated programmer and the real clock.
//
// The command line is parsed before any backend is built: help, version and a
// usage error need only the files; --chip decides where the chip's cells live;
// the batch operations get no full-screen terminal.
#include <string>

#include "platform/files/posix_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "programs/program_run.h"
#include "programs/traced_run.h"
#include "simulator/simulated_programmer.h"

int main(int argc, char** argv) {
    const app::CommandLine line = app::parse_command_line(argc, argv, app::Executable::earom_sim);
    platform::RealClock clock;
    platform::PosixFiles files;
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    // --trace: created before the terminal takes the screen, completed after it.
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();

    simulator::SimulatedProgrammer programmer(clock);
    if (line.action == app::Action::operator_face) {
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        return RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, speaker.get(), &console.terminal(), &files}), line);
    }
    platform::install_ending_signals();
    return RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, &silent, nullptr, &files}), line);
}
