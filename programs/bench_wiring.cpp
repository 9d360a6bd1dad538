/*
 * Connects batch::run_bench to processes, terminals and the operation's own routines. RUN_BENCH
 * sets up the parent, fills a BenchPlan and passes it on with a function that plays one round: it
 * starts a child for each programmer, hands what they send to take and at_end, and returns how
 * each one ended. In a child, run_child installs the programmer's backends, and the report travels
 * back as records over a descriptor. The log and the question for the next chip stay with the
 * parent.
 */
#include "programs/bench_wiring.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/bench_run.h"
#include "batch/report_lines.h"
#include "batch/report_records.h"
#include "platform/process/child_processes.h"
#include "platform/terminal/controlling_terminal.h"
#include "platform/terminal/progress_block.h"
#include "programs/fault_lines_terminal.h"
#include "programs/program_run.h"
#include "seam/seam.h"

namespace {

// Each programmer's chip in its child: its events to the parent as records.
int run_child(const platform::Backends& backends, size_t index, const app::CommandLine& one,
              const ProgrammerRun& programmer_run, int records) {
    FaultLinesTerminal fault_lines;
    batch::RecordWriter writer(records);
    // Declared after writer and therefore destroyed before it, so the report is not left installed
    // without its writer.
    const batch::ReportInstalled installed(writer);
    const int status = programmer_run(index, one, [&](const platform::Backends& programmer) {
        platform::install({programmer.port, programmer.clock, backends.speaker, &fault_lines, backends.files});
        int log_error = 0;
        // The child gets no log handle (-1); the handle and the entries are in the parent's plan.
        const int chip_status = RUN_OPERATION_ON_CHIP(one, -1, log_error);
        fault_lines.flush();
        return chip_status;
    });
    fault_lines.flush();
    return status;
}

}  // namespace

int RUN_BENCH(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run) {
    platform::Files& files = *backends.files;
    // Before anything reaches a chip: the terminal that asks for the next one.
    std::unique_ptr<platform::Terminal> operator_terminal;
    if (line.repeat) {
        int error = 0;
        operator_terminal = platform::open_controlling_terminal(error);
        if (!operator_terminal) {
            const std::string text =
                (ShownName(line.program_name) +
                 ": --repeat needs a controlling terminal (/dev/tty) to ask for the next chip: " + files.error_text(error) +
                 "\n")
                    .text() +
                app::try_help_line(line);
            files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
            return USAGE_STATUS;
        }
    }
    FaultLinesTerminal fault_lines;
    platform::Backends parent = backends;
    parent.port = nullptr;
    parent.terminal = &fault_lines;
    START_RUN(parent, line);
    // The parent's own lines, and with one programmer its chip's too.
    batch::LinesReport lines(line.program_name);
    const batch::ReportInstalled installed(lines);

    const std::vector<app::CommandLine> programmers = lines_of_programmers(line);
    batch::BenchPlan plan;
    plan.program_name = line.program_name;
    for (const app::CommandLine& one : programmers) {
        plan.names.emplace_back(programmer_of(one).value_or(""));
        // names and log_entries follow the order of programmers, the same order in which each
        // round starts its children.
        plan.log_entries.push_back(log_entry_of(one, 0, 0));
    }
    plan.repeat = line.repeat;
    plan.log_name = batch::shown_log_name(line.log);
    if (programmers.size() > 1 && !line.settings.quiet && files.is_terminal(STANDARD_ERROR_HANDLE)) {
        if (std::optional<platform::ProgressBlock> block =
                platform::ProgressBlock::for_terminal(STDERR_FILENO, programmers.size())) {
            // Both functions hold copies, because block itself is gone before run_bench draws the
            // first row.
            plan.rows = batch::ProgressRows{[block](const std::vector<std::string>& rows) { return block->draw(rows); },
                                            [block] { return block->erase(); }};
        }
    }
    plan.ask_for_next_chip = [&](int chips_done) {
        // The controlling terminal is installed for the question alone; the next round's children
        // must again inherit fault_lines.
        parent.terminal = operator_terminal.get();
        platform::install(parent);
        const batch::NextChip next = batch::ask_for_next_chip(chips_done);
        parent.terminal = &fault_lines;
        platform::install(parent);
        return next;
    };
    for (const app::CommandLine& one : programmers) REPORT_RUN_CUT_SHORT(one);
    if (const int status = PREPARE_OPERATION(line, plan.log_handle)) return status;

    const int status = batch::run_bench(plan, [&](const auto& take, const auto& at_end) {
        platform::ChildProcesses children;
        for (size_t i = 0; i < programmers.size(); ++i) {
            // i is captured by value, so that each child keeps its own index whatever the loop
            // does next.
            children.start([&, i](int records) { return run_child(backends, i, programmers[i], programmer_run, records); });
        }
        // Reading comes before waiting: a child blocked on a full pipe would never end, and
        // wait_all would never return.
        children.read_all(take, at_end);
        batch::RoundEnded round;
        for (const platform::ChildEnd& end : children.wait_all()) {
            round.children.push_back({end.status, end.signal, end.start_error, end.fork_failed});
        }
        round.ending = children.ending();
        return round;
    });
    batch::close_log(plan.log_handle);
    return status;
}
