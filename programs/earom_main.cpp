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
#include "programs/bench_run.h"
#include "programs/opening_port.h"
#include "programs/port_opening_start.h"
#include "programs/program_run.h"
#include "programs/settings_reading.h"
#include "programs/traced_run.h"

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing takes a closed stream's number.
    platform::occupy_closed_standard_descriptors();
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
    if (app::runs_a_bench(line)) {
        platform::install_ending_signals();
        std::signal(SIGPIPE, SIG_IGN);
        // Each programmer's child claims the port its parent opened, and releases it as it ends.
        return RUN_BENCH({nullptr, &clock, &silent, nullptr, &files}, line,
                         [&start](const app::CommandLine& one, const std::function<int(platform::PrinterPort&)>& run) {
                             platform::LazyPrinterPort port(*start.ports.port(one.port));
                             return run(port);
                         });
    }
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();

    // --port, or the first printer port; claimed at the first register
    // access, after the program's first line.
    platform::LazyPrinterPort port(*start.ports.port(line.port));
    int status;
    if (line.action == app::Action::operator_face) {
        // The trace is made before the terminal takes the screen, so that a refusal is a plain line.
        if (!trace.create()) {
            const std::string text = line.program_name + ": " + trace.failure() + "\n";
            files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
            return 1;
        }
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        status = RUN_PROGRAM_ON(trace.wrap({&port, &clock, speaker.get(), &console.terminal(), &files}), line);
    } else {
        platform::install_ending_signals();
        // A closed pipe on standard output is a write that fails (status 1 with
        // its line), not a death by SIGPIPE that a script might not look at.
        std::signal(SIGPIPE, SIG_IGN);
        platform::Backends backends = trace.wrap({&port, &clock, &silent, nullptr, &files});
        // The printer port first: a run without one leaves no trace file.
        OpeningPort opening(*backends.port, [&]() -> std::string {
            port.claim_now();
            return trace.create() ? "" : trace.failure();
        });
        backends.port = &opening;
        status = RUN_PROGRAM_ON(backends, line);
    }
    return trace.finish(status);
}
