#include "programs/bench_run.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/operation_table.h"
#include "app/startup.h"
#include "batch/bench_lines.h"
#include "batch/chip_outcome.h"
#include "batch/next_chip_prompt.h"
#include "batch/report_lines.h"
#include "batch/report_records.h"
#include "batch/run_log.h"
#include "console/output_failure.h"
#include "platform/process/parent_death.h"
#include "platform/terminal/controlling_terminal.h"
#include "platform/terminal/progress_block.h"
#include "programs/fault_lines_terminal.h"
#include "programs/program_run.h"
#include "seam/seam.h"

namespace {

bool is_ending_status(int status) { return ending_signal_of_status(status) != 0; }

// The command line each programmer's child runs: one --chip or --port, no --repeat.
std::vector<app::CommandLine> lines_of_programmers(const app::CommandLine& line) {
    app::CommandLine one = line;
    one.repeat = false;
    std::vector<app::CommandLine> lines;
    if (line.executable == app::Executable::earom_sim && line.chips.size() > 1) {
        for (size_t i = 0; i < line.chips.size(); ++i) {
            one.chip = line.chips[i];
            one.chips = {line.chips[i]};
            // A --chip-fault belongs to the --chip given just before it.
            one.chip_faults.clear();
            one.chip_fault_chips.clear();
            for (size_t f = 0; f < line.chip_faults.size(); ++f) {
                if (line.chip_fault_chips[f] != static_cast<int>(i)) continue;
                one.chip_faults.push_back(line.chip_faults[f]);
                one.chip_fault_chips.push_back(0);
            }
            lines.push_back(one);
        }
    } else if (line.executable == app::Executable::earom && line.ports.size() > 1) {
        for (size_t i = 0; i < line.ports.size(); ++i) {
            one.port = line.ports[i];
            one.ports = {line.ports[i]};
            one.port_words = {line.port_words[i]};
            lines.push_back(one);
        }
    } else {
        lines.push_back(one);
    }
    return lines;
}

std::string name_of_programmer(const app::CommandLine& one) {
    if (one.executable == app::Executable::earom_sim) return one.chip;
    return one.port_words.empty() ? std::string() : one.port_words.front();
}

// One child of a round: its process, the parent's end of its pipe of
// records, and what its events have told of its chip so far.
struct Child {
    pid_t pid = -1;
    int records = -1;
    batch::RecordReader reader;
    batch::ChipOutcome outcome;
    bool reaped = false;
    int status = 0;
    int signal = 0;  // the signal that ended it, if one did
};

class Bench {
public:
    Bench(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run)
        : backends_(backends), line_(line), programmer_run_(programmer_run), lines_(lines_of_programmers(line)) {
        for (const app::CommandLine& one : lines_) names_.emplace_back(name_of_programmer(one));
        several_ = lines_.size() > 1;
    }

    int run();

private:
    void write_line(int handle, const ShownText& text) {
        const std::string whole = (ShownName(line_.program_name) + ": " + text + "\n").text();
        backends_.files->write(handle, whole.data(), static_cast<uint32_t>(whole.size()));
    }
    void run_round();
    [[noreturn]] void run_child(size_t index, int records);
    void take_records(size_t index);
    void show(size_t index, const batch::Event& event);
    void settle(size_t index);
    void pass_on_break();
    void reap(bool blocking);

    const platform::Backends& backends_;
    const app::CommandLine& line_;
    const ProgrammerRun& programmer_run_;
    std::vector<app::CommandLine> lines_;
    std::vector<ShownName> names_;
    bool several_ = false;
    std::vector<Child> children_;
    int ending_ = 0;  // the break key's or an ending signal's status, once one came
    std::vector<int> parent_ends_;  // every descriptor a new child must close
    pid_t parent_ = -1;
    std::optional<batch::BenchLines> bench_lines_;  // several programmers
    batch::Report* plain_lines_ = nullptr;           // one
    bool output_lost_ = false;  // a result of one programmer's could not be written
};

void Bench::pass_on_break() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    if (ending_ == 0) ending_ = status;
    for (const Child& child : children_) {
        if (child.pid > 0 && !child.reaped) kill(child.pid, ending_signal_of_status(status));
    }
}

void Bench::reap(bool blocking) {
    for (Child& child : children_) {
        while (!child.reaped) {
            int raw = 0;
            const pid_t done = waitpid(child.pid, &raw, blocking ? 0 : WNOHANG);
            if (done == child.pid) {
                child.reaped = true;
                child.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : status_of_killed_child(WTERMSIG(raw));
                child.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            } else if (done < 0 && errno == EINTR) {
                pass_on_break();
                continue;
            }
            if (!blocking || done < 0) break;
        }
    }
}

[[noreturn]] void Bench::run_child(size_t index, int records) {
    for (const int fd : parent_ends_) close(fd);
    platform::end_with_parent(parent_);
    const app::CommandLine& one = lines_[index];
    FaultLinesTerminal fault_lines;
    batch::RecordWriter writer(records);
    const batch::ReportInstalled installed(writer);
    const int status = programmer_run_(one, [&](platform::PrinterPort& port) {
        platform::install({&port, backends_.clock, backends_.speaker, &fault_lines, backends_.files});
        int log_error = 0;
        const int chip_status = RUN_OPERATION_ON_CHIP(one, -1, log_error);
        fault_lines.flush();
        return chip_status;
    });
    fault_lines.flush();
    _exit(status & 0xFF);
}

void Bench::show(size_t index, const batch::Event& event) {
    children_[index].outcome.take(event);
    if (bench_lines_) {
        bench_lines_->take(index, event);
    } else {
        try {
            plain_lines_->take(event);
        } catch (const platform::ProgramEnd&) {
            // a result lost: its fault line is written; the chip counts as failed
            output_lost_ = true;
        }
    }
}

void Bench::take_records(size_t index) {
    Child& child = children_[index];
    char buffer[65536];
    const ssize_t got = read(child.records, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return;
    if (got > 0) {
        child.reader.take(std::string_view(buffer, static_cast<size_t>(got)));
        while (const std::optional<batch::Event> event = child.reader.next()) show(index, *event);
        if (!child.reader.malformed()) return;
    }
    // The child is done with its pipe, or what it sent makes no sense.
    if (child.reader.malformed() || child.reader.holds_part()) {
        show(index, batch::FaultLine{ShownText("the programmer's report is cut off or garbled"), !several_});
    }
    if (child.records >= 0) close(child.records);
    child.records = -1;
}

// A child ended by a signal that the bench did not pass on to it (a crash,
// SIGKILL) has failed: a line says so, and the log says so.
void Bench::settle(size_t index) {
    Child& child = children_[index];
    if (child.signal == 0) return;
    if (ending_ != 0 && child.signal == ending_signal_of_status(ending_)) {
        child.status = ending_;  // the ending passed on, before the child could note it
        return;
    }
    const char* abbreviation = sigabbrev_np(child.signal);
    const ShownText text = "ended by signal " + decimal(child.signal) +
                           (abbreviation != nullptr ? ShownText(" (") + abbreviation + ")" : ShownText());
    show(index, batch::FaultLine{text, !several_});
    child.outcome.message = text.text();
    child.status = FAULT_STATUS;
}

void Bench::run_round() {
    children_.assign(lines_.size(), Child{});
    parent_ends_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        Child& child = children_[i];
        child.reaped = true;
        child.status = FAULT_STATUS;
        int records[2];
        if (pipe(records) != 0) {
            write_line(STANDARD_ERROR_HANDLE,
                       "cannot make a pipe for the programmer " + names_[i] + ": " + ERROR_NUMBER_TEXT(errno));
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(records[0]);
            run_child(i, records[1]);
        }
        const int fork_error = errno;
        close(records[1]);
        if (pid < 0) {
            write_line(STANDARD_ERROR_HANDLE,
                       "cannot start a process for the programmer " + names_[i] + ": " + ERROR_NUMBER_TEXT(fork_error));
            close(records[0]);
            continue;
        }
        child.pid = pid;
        child.reaped = false;
        child.status = 0;
        child.records = records[0];
        parent_ends_.push_back(child.records);
    }

    for (;;) {
        std::vector<pollfd> watched;
        std::vector<size_t> owner;
        for (size_t i = 0; i < children_.size(); ++i) {
            if (children_[i].records < 0) continue;
            watched.push_back({children_[i].records, POLLIN, 0});
            owner.push_back(i);
        }
        if (watched.empty()) break;
        const int ready = poll(watched.data(), watched.size(), -1);
        if (ready < 0) {
            pass_on_break();
            continue;
        }
        for (size_t w = 0; w < watched.size(); ++w) {
            if (watched[w].revents != 0) take_records(owner[w]);
        }
        pass_on_break();
    }
    reap(true);
    for (size_t i = 0; i < children_.size(); ++i) settle(i);
    if (bench_lines_) bench_lines_->finish();
    const int output_error = bench_lines_ ? bench_lines_->output_error() : 0;
    if (output_error != 0) {
        write_line(STANDARD_ERROR_HANDLE, ShownText("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(output_error));
    }
    if (output_error != 0 || output_lost_) {
        for (Child& child : children_) child.status = worse_status(child.status, FAULT_STATUS);
    }
}

int Bench::run() {
    // Before anything reaches a chip: the terminal that asks for the next one.
    std::unique_ptr<platform::Terminal> operator_terminal;
    if (line_.repeat) {
        int error = 0;
        operator_terminal = platform::open_controlling_terminal(error);
        if (!operator_terminal) {
            write_line(STANDARD_ERROR_HANDLE,
                       ShownText("--repeat needs a controlling terminal (/dev/tty) to ask for the next chip: ") +
                           backends_.files->error_text(error));
            const std::string help = app::try_help_line(line_);
            backends_.files->write(STANDARD_ERROR_HANDLE, help.data(), static_cast<uint32_t>(help.size()));
            return USAGE_STATUS;
        }
    }
    FaultLinesTerminal fault_lines;
    platform::Backends parent = backends_;
    parent.port = nullptr;
    parent.terminal = &fault_lines;
    platform::install(parent);
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
    SET_PROGRAM_NAME(line_.program_name.c_str());
    parent_ = getpid();
    // The parent's own lines, and with one programmer its chip's too.
    batch::LinesReport lines(line_.program_name);
    const batch::ReportInstalled installed(lines);
    if (several_) {
        std::optional<batch::ProgressRows> rows;
        if (!line_.settings.quiet && backends_.files->is_terminal(STANDARD_ERROR_HANDLE)) {
            if (std::optional<platform::ProgressBlock> block =
                    platform::ProgressBlock::for_terminal(STDERR_FILENO, names_.size())) {
                rows = batch::ProgressRows{[block](const std::vector<std::string>& rows) { return block->draw(rows); },
                                           [block] { return block->erase(); }};
            }
        }
        bench_lines_.emplace(names_, line_.program_name, std::move(rows));
    } else {
        plain_lines_ = &lines;
    }

    int log_handle = -1;
    if (const int status = PREPARE_OPERATION(line_, log_handle)) return status;

    int worst = DONE_STATUS;
    int chips = 0;
    int good = 0;
    for (int round = 1;; ++round) {
        run_round();
        bool log_failed = false;
        for (size_t i = 0; i < children_.size(); ++i) {
            const int status = children_[i].status;
            ++chips;
            if (status == DONE_STATUS) ++good;
            worst = worse_status(worst, status);
            if (is_ending_status(status) && ending_ == 0) ending_ = status;
            if (log_handle < 0 || log_failed) continue;
            const Child& child = children_[i];
            const int64_t ended_at = child.outcome.end ? child.outcome.end->utc_seconds : PLATFORM_UTC_SECONDS();
            const std::string text = batch::log_line(log_entry_of(lines_[i], status, ended_at), child.outcome);
            if (const int error = batch::append_log_line(log_handle, text)) {
                write_line(STANDARD_ERROR_HANDLE, "cannot write the log " + batch::shown_log_name(line_.log) + ": " +
                                                      ERROR_NUMBER_TEXT(error) + "; the run ends after this chip");
                worst = worse_status(worst, FAULT_STATUS);
                log_failed = true;
            }
        }
        pass_on_break();
        if (!line_.repeat || log_failed || ending_ != 0) break;
        parent.terminal = operator_terminal.get();
        platform::install(parent);
        const batch::NextChip next = batch::ask_for_next_chip(round);
        parent.terminal = &fault_lines;
        platform::install(parent);
        if (!next.another) {
            worst = worse_status(worst, next.ending_status);
            break;
        }
    }
    batch::close_log(log_handle);
    if (line_.repeat) {
        const std::string summary =
            (counted(chips, "chip", "chips") + ": " + decimal(good) + " good, " + decimal(chips - good) + " not\n").text();
        if (const int error = backends_.files->write(STANDARD_OUTPUT_HANDLE, summary.data(),
                                                      static_cast<uint32_t>(summary.size()))) {
            write_line(STANDARD_ERROR_HANDLE, ShownText("cannot write the result to standard output: ") +
                                                  ERROR_NUMBER_TEXT(error));
            worst = worse_status(worst, FAULT_STATUS);
        }
    }
    return worst;
}

}  // namespace

int RUN_BENCH(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run) {
    Bench bench(backends, line, programmer_run);
    return bench.run();
}
