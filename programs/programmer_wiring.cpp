#include "programs/programmer_wiring.h"

#include <optional>
#include <string>

#include "platform/printer_port/lazy_printer_port.h"
#include "programs/opening_port.h"
#include "programs/traced_run.h"
#include "simulator/chip_cells_file.h"
#include "simulator/simulated_programmer.h"

namespace {

// Every breach of the cable protocol the run made, one line each, after the
// terminal has given the screen back: a program that drives the board wrongly
// shows it here before it harms a real one.
void report_breaches(const simulator::SimulatedProgrammer& board, uint64_t start_us) {
    for (const simulator::Violation& v : board.violations()) {
        // The rules and their details are the checker's own words.
        batch::report_fault("cable protocol breached " + decimal(static_cast<long long>(v.time_us - start_us)) +
                            " us after the start: " + ShownText::own(v.rule + " (" + v.detail + ")"));
    }
}

}  // namespace

int RUN_ON_PROGRAMMER(const app::CommandLine& line, ProgrammerParts& parts, const platform::Backends& backends,
                      batch::Report& after, const std::function<int(const platform::Backends&)>& run) {
    platform::install(backends);
    RunTrace trace(line, *backends.clock, *backends.files);
    simulator::SimulatedProgrammer* const board = parts.board;
    if (board != nullptr) {
        // What the line does not give stays as the board has it.
        if (!line.chip_faults.empty()) simulator::apply_faults(parts.faults, *board, line.seed);
        if (line.original_pc_port) board->set_port_kind(simulator::PcPortKind::ORIGINAL);
    }
    // --chip: the cells live in the image file; without it, the board's own.
    std::optional<simulator::ChipCellsFile> chip_file;
    const auto make_files = [&]() -> ShownText {
        if (board != nullptr && !line.chip.empty()) {
            chip_file.emplace(line.chip, app::stores_cells(line) ? simulator::CellAccess::read_and_write
                                                                 : simulator::CellAccess::read_only);
            if (!chip_file->open()) return chip_file->failure();
            board->keep_cells_in(chip_file->cells());
        }
        if (!trace.create()) {
            if (chip_file) {
                if (board != nullptr) board->keep_cells_in_itself();
                chip_file->remove_if_created();
            }
            return trace.failure();
        }
        return ShownText();
    };
    platform::Backends wired = backends;
    wired.port = board != nullptr ? parts.board_access : parts.port;
    int status;
    if (line.action == app::Action::operator_face) {
        if (const ShownText failure = make_files(); !failure.empty()) {
            batch::ReportInstalled installed(after);
            batch::report_fault(failure);
            return FAULT_STATUS;
        }
        status = run(trace.wrap(wired));
    } else {
        wired = trace.wrap(wired);
        // earom's port first: a run without one leaves no trace file.
        OpeningPort opening(*wired.port, [&]() -> ShownText {
            if (parts.port != nullptr) parts.port->claim_now();
            return make_files();
        });
        wired.port = &opening;
        status = run(wired);
    }
    if (board != nullptr) {
        batch::ReportInstalled installed(after);
        report_breaches(*board, parts.start_us);
        // The image is unmapped as the run ends: the board must not keep a
        // pointer into it (the rig's board lives on for the next run).
        if (chip_file && chip_file->open()) board->keep_cells_in_itself();
    }
    return trace.finish(status);
}

std::vector<simulator::FaultPlan> fault_plans_of(app::CommandLine& line) {
    const bool bench = line.chips.size() > 1;
    std::vector<simulator::FaultPlan> plans(bench ? line.chips.size() : 1);
    if (!app::reaches_chip(line)) return plans;
    for (size_t f = 0; f < line.chip_faults.size(); ++f) {
        const int chip = bench ? line.chip_fault_chips[f] : 0;
        const std::string fault = simulator::add_fault(plans[static_cast<size_t>(chip)], line.chip_faults[f]);
        if (fault.empty()) continue;
        line.action = app::Action::usage_error;
        // The fault shows the FAULT given through quoted_word.
        line.usage_error = ShownText::own(fault);
        break;
    }
    return plans;
}
