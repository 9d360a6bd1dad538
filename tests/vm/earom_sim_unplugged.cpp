// build/tests/earom-sim-unplugged: build/earom-sim's batch operations on a
// simulated programmer whose cable is not plugged into the board (the data
// lines float high, BUSY reads busy). scripts/run-vm-tests compares its
// --self-test trace with the one taken on Linux's own drivers in a virtual
// PC, where nothing answers behind the port either.
#include <csignal>
#include <cstdio>

#include "platform/files/posix_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "programs/program_run.h"
#include "programs/traced_run.h"
#include "simulator/simulated_programmer.h"

int main(int argc, char** argv) {
    platform::occupy_closed_standard_descriptors();
    const app::CommandLine line = app::parse_command_line(argc, argv, app::Executable::earom_sim);
    platform::RealClock clock;
    platform::PosixFiles files;
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    if (line.action == app::Action::operator_face) {
        std::fputs("earom-sim-unplugged: give one operation (--self-test, say); there is no menu\n", stderr);
        return 2;
    }
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();
    if (!trace.create()) {
        std::fprintf(stderr, "earom-sim-unplugged: %s\n", trace.failure().c_str());
        return 1;
    }
    simulator::SimulatedProgrammer programmer(clock);
    simulator::CableFaults unplugged;
    unplugged.unplugged = true;
    programmer.set_cable_faults(unplugged);
    platform::install_ending_signals();
    std::signal(SIGPIPE, SIG_IGN);
    return trace.finish(RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, &silent, nullptr, &files}), line));
}
