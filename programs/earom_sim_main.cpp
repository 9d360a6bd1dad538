// build/earom-sim: the program on the simulated programmer and the real clock.
#include "programs/program_run.h"
#include "platform/files/posix_files.h"
#include "platform/terminal/operator_console.h"
#include "platform/process/real_clock.h"
#include "platform/speaker/speaker_choice.h"
#include "simulator/simulated_programmer.h"

int main(int argc, char** argv) {
    platform::RealClock clock;
    platform::PosixFiles files;
    simulator::SimulatedProgrammer programmer(clock);
    platform::OperatorConsole console;
    const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
    return RUN_PROGRAM_ON({&programmer, &clock, speaker.get(), &console.terminal(), &files}, argc, argv);
}
