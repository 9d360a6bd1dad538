// build/earom-sim: the program on the simulated programmer and the real clock.
//
// The command line is parsed before any backend is built: help, version and a
// usage error need only the files; --chip decides where the chip's cells live;
// the batch operations get no full-screen terminal, and make the chip image
// and the trace only once they reach the chip.
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "batch/output_lines.h"
#include "platform/files/posix_files.h"
#include "platform/process/ending_signals.h"
#include "platform/process/real_clock.h"
#include "platform/process/standard_descriptors.h"
#include "platform/speaker/silent_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "platform/terminal/operator_console.h"
#include "programs/bench_run.h"
#include "programs/opening_port.h"
#include "programs/program_run.h"
#include "programs/settings_reading.h"
#include "programs/traced_run.h"
#include "simulator/chip_cells_file.h"
#include "simulator/chip_fault_text.h"
#include "simulator/simulated_programmer.h"

namespace {

int refuse(platform::Files& files, const app::CommandLine& line, const std::string& fault) {
    // The fault names the chip image: its control bytes as \xNN.
    const std::string text = line.program_name + ": " + ShownName(fault).text() + "\n";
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
    // A trace on standard error leaves no room there for the progress line.
    if (line.trace == "-") line.settings.quiet = true;
    // --chip-fault: a bad FAULT is a usage error like any other, before
    // anything reaches the port.
    simulator::FaultPlan faults;
    if (app::reaches_chip(line)) {
        for (const std::string& text : line.chip_faults) {
            const std::string fault = simulator::add_fault(faults, text);
            if (fault.empty()) continue;
            line.action = app::Action::usage_error;
            // The fault shows the FAULT given through quoted_word.
            line.usage_error = ShownText::own(fault);
            break;
        }
    }
    platform::SilentSpeaker silent;
    if (!app::reaches_chip(line)) return RUN_PROGRAM_ON({nullptr, &clock, &silent, nullptr, &files}, line);
    if (app::runs_a_bench(line)) {
        platform::install_ending_signals();
        std::signal(SIGPIPE, SIG_IGN);
        // Each --chip's board in its child, its image made at its first access.
        return RUN_BENCH({nullptr, &clock, &silent, nullptr, &files}, line,
                         [&](const app::CommandLine& one, const std::function<int(platform::PrinterPort&)>& run) {
                             simulator::SimulatedProgrammer board(clock);
                             // Its own --chip-fault FAULTs, checked above with all the others.
                             simulator::FaultPlan own_faults;
                             for (const std::string& text : one.chip_faults) simulator::add_fault(own_faults, text);
                             simulator::apply_faults(own_faults, board, one.seed);
                             board.set_port_kind(one.original_pc_port ? simulator::PcPortKind::ORIGINAL
                                                                      : simulator::PcPortKind::BIDIRECTIONAL);
                             std::optional<simulator::ChipCellsFile> image;
                             OpeningPort port(board, [&]() -> std::string {
                                 if (one.chip.empty()) return "";
                                 image.emplace(one.chip, !app::stores_cells(one) ? simulator::CellAccess::read_only
                                                                                 : simulator::CellAccess::read_and_write);
                                 if (!image->open()) return image->failure();
                                 board.keep_cells_in(image->cells());
                                 return "";
                             });
                             const int status = run(port);
                             report_breaches(files, one, board, start_us);
                             return status;
                         });
    }
    RunTrace trace(line, clock, files);
    if (trace.refusal() != 0) return trace.refusal();

    simulator::SimulatedProgrammer programmer(clock);
    simulator::apply_faults(faults, programmer, line.seed);
    // --pc-port: today's bidirectional port, or the first PC's.
    programmer.set_port_kind(line.original_pc_port ? simulator::PcPortKind::ORIGINAL
                                                   : simulator::PcPortKind::BIDIRECTIONAL);
    // --chip: the cells live in the image file; without it, a new chip. The
    // image is made before the trace, whose emptying cannot be taken back.
    std::optional<simulator::ChipCellsFile> chip_file;
    const auto make_run_files = [&]() -> std::string {
        if (!line.chip.empty()) {
            chip_file.emplace(line.chip, !app::stores_cells(line) ? simulator::CellAccess::read_only
                                                                       : simulator::CellAccess::read_and_write);
            if (!chip_file->open()) return chip_file->failure();
            programmer.keep_cells_in(chip_file->cells());
        }
        if (!trace.create()) {
            if (chip_file) chip_file->remove_if_created();
            return trace.failure();
        }
        return "";
    };
    int status;
    if (line.action == app::Action::operator_face) {
        // Made before the terminal takes the screen, so that a refusal is a plain line.
        const std::string failure = make_run_files();
        if (!failure.empty()) return refuse(files, line, failure);
        platform::OperatorConsole console;
        const auto speaker = platform::open_speaker(console.terminal(), console.interactive());
        status = RUN_PROGRAM_ON(trace.wrap({&programmer, &clock, speaker.get(), &console.terminal(), &files}), line);
    } else {
        platform::install_ending_signals();
        // A closed pipe on standard output is a write that fails (status 1 with
        // its line), not a death by SIGPIPE that a script might not look at.
        std::signal(SIGPIPE, SIG_IGN);
        platform::Backends backends = trace.wrap({&programmer, &clock, &silent, nullptr, &files});
        OpeningPort port(*backends.port, make_run_files);
        backends.port = &port;
        status = RUN_PROGRAM_ON(backends, line);
    }
    report_breaches(files, line, programmer, start_us);
    return trace.finish(status);
}
