// build/earom-sim: the program on the simulated programmer and the real clock.
#include <unistd.h>

#include "app/program_run.h"
#include "platform/plain_terminal.h"
#include "platform/real_clock.h"
#include "platform/silent_speaker.h"
#include "simulator/simulated_programmer.h"

int main(int argc, char** argv) {
    platform::RealClock clock;
    simulator::SimulatedProgrammer programmer(clock);
    platform::PlainTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
    platform::SilentSpeaker speaker;
    return RUN_PROGRAM_ON({&programmer, &clock, &speaker, &terminal}, argc, argv);
}
