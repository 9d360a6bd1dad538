// build/earom: the program on the PC's printer port and the real clock.
//
// The command line is parsed before any backend is built: help, version and a
// usage error need only the files; the batch operations get no full-screen
// terminal; the operator's face gets the terminal and the speaker.
#include <csignal>
#include <string>

#include "platform/files/posix_files.h"
#include "platform/printer_port/lazy_printer_port.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "programs/program_run.h"
#include "programs/settings_reading.h"
#include "programs/traced_run.h"

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing takes a closed stream's number.
    platform::occupy_closed_standard_descriptors();
    app::CommandLine line = app::parse_command_line(argc, argv, app::Executable::earom);
    platform::RealClock clock;
    platform::PosixFiles files;
    read_settings(line, files, settings_places_of_environment());
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    // --trace: created before the terminal takes the screen, completed after it.
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();

    // --port, or the first printer port; opened at the first register access,
    // after the program's first line.
    platform::LazyPrinterPort port(line.port);
    if (line.action == app::Action::operator_face) {
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        return RUN_PROGRAM_ON(trace.wrap({&port, &clock, speaker.get(), &console.terminal(), &files}), line);
    }
    platform::install_ending_signals();
    // A closed pipe on standard output is a write that fails (status 1 with
    // its line), not a death by SIGPIPE that a script might not look at.
    std::signal(SIGPIPE, SIG_IGN);
    return RUN_PROGRAM_ON(trace.wrap({&port, &clock, &silent, nullptr, &files}), line);
}
