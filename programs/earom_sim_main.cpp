// build/earom-sim: the program on the simulated programmer and the real clock.
//
// The command line is parsed before any backend is built: help, version and a
// usage error need only the files; --chip decides where the chip's cells live;
// the batch operations get no full-screen terminal.
#include <optional>
#include <csignal>
#include <string>

#include "platform/files/posix_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "programs/program_run.h"
#include "programs/settings_reading.h"
#include "programs/traced_run.h"
#include "simulator/chip_cells_file.h"
#include "simulator/simulated_programmer.h"

namespace {

int refuse(platform::Files& files, const app::CommandLine& line, const std::string& fault) {
    const std::string text = line.program_name + ": " + fault + "\n";
    files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
    return 1;
}

// Every breach of the cable protocol the run made, one line each, after the
// terminal has given the screen back: a program that drives the board wrongly
// shows it here before it harms a real one.
void report_breaches(platform::Files& files, const app::CommandLine& line,
                     const simulator::SimulatedProgrammer& programmer, uint64_t start_us) {
    for (const simulator::Violation& v : programmer.violations()) {
        const std::string text = line.program_name + ": cable protocol breached " +
                                 std::to_string(v.time_us - start_us) + " us after the start: " + v.rule + " (" +
                                 v.detail + ")\n";
        files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing takes a closed stream's number.
    platform::occupy_closed_standard_descriptors();
    app::CommandLine line = app::parse_command_line(argc, argv, app::Executable::earom_sim);
    platform::RealClock clock;
    const uint64_t start_us = clock.now_us();
    platform::PosixFiles files;
    read_settings(line, files, settings_places_of_environment());
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    // --trace: created before the terminal takes the screen, completed after it.
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();

    // --chip: the cells live in the image file; without it, a new chip.
    std::optional<simulator::ChipCellsFile> chip_file;
    simulator::SimulatedProgrammer programmer(clock);
    if (!line.chip.empty()) {
        chip_file.emplace(line.chip);
        if (!chip_file->open()) return refuse(files, line, chip_file->failure());
        programmer.keep_cells_in(chip_file->cells());
    }
    // --pc-port: today's bidirectional port, or the first PC's.
    programmer.set_port_kind(line.original_pc_port ? simulator::PcPortKind::ORIGINAL
                                                   : simulator::PcPortKind::BIDIRECTIONAL);
    int status;
    if (line.action == app::Action::operator_face) {
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        status = RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, speaker.get(), &console.terminal(), &files}), line);
    } else {
        platform::install_ending_signals();
        // A closed pipe on standard output is a write that fails (status 1 with
        // its line), not a death by SIGPIPE that a script might not look at.
        std::signal(SIGPIPE, SIG_IGN);
        status = RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, &silent, nullptr, &files}), line);
    }
    report_breaches(files, line, programmer, start_us);
    return status;
}
