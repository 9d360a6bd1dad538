// build/earom: the program on the PC's printer port and the real clock.
//
// The ports are checked and opened first, and a set-user-ID start's borrowed
// identity given up, before anything else (port_opening_start.h). The
// command line is parsed before any backend is built: help, version and a
// usage error need only the files; the batch operations get no full-screen
// terminal, and make the trace only once they reach the chip; the operator's
// face gets the terminal and the speaker.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files/posix_files.h"
#include "platform/printer_port/lazy_printer_port.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "batch/report_lines.h"
#include "programs/bench_wiring.h"
#include "programs/port_opening_start.h"
#include "programs/program_run.h"
#include "programs/programmer_wiring.h"
#include "programs/settings_reading.h"

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing takes a closed stream's number.
    platform::occupy_closed_standard_descriptors();
    // A write past the file-size limit (ulimit -f) fails with EFBIG and its
    // line, as any write that fails does, instead of ending the run by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::PosixFiles files;
    // Started set-user-ID: the ports opened, and the borrowed identity given
    // up for good, before anything else.
    platform::PortMachine machine = platform::system_port_machine();
    StartedRun start = start_earom_run(argc, argv, machine, files, settings_places_of_environment());
    if (start.status >= 0) return start.status;
    app::CommandLine& line = start.line;
    platform::RealClock clock;
    // A trace on standard error leaves no room there for the progress line.
    if (line.trace == "-") line.settings.quiet = true;
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    if (line.action != app::Action::operator_face) {
        platform::install_ending_signals();
        // A closed pipe on standard output is a write that fails (status 1 with
        // its line), not a death by SIGPIPE that a script might not look at.
        std::signal(SIGPIPE, SIG_IGN);
    }
    const platform::Backends quiet{nullptr, &clock, &silent, nullptr, &files};
    if (app::runs_a_bench(line)) {
        // Each programmer's child claims the port its parent opened, and releases it as it ends.
        return RUN_BENCH(quiet, line,
                         [&](size_t, const app::CommandLine& one, const std::function<int(const platform::Backends&)>& run) {
                             platform::LazyPrinterPort port(*start.ports.port(one.port));
                             ProgrammerParts parts{&port};
                             return RUN_ON_PROGRAMMER(one, parts, quiet, batch::installed_report(), run);
                         });
    }
    // --port, or the first printer port; claimed at the first register
    // access, after the program's first line.
    platform::LazyPrinterPort port(*start.ports.port(line.port));
    ProgrammerParts parts{&port};
    batch::LinesReport after(line.program_name);
    return RUN_ON_PROGRAMMER(line, parts, quiet, after, [&](platform::Backends backends) {
        if (line.action != app::Action::operator_face) return RUN_PROGRAM_ON(backends, line);
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        backends.speaker = speaker.get();
        backends.terminal = &console.terminal();
        return RUN_PROGRAM_ON(backends, line);
    });
}