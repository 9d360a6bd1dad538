/*
 * Runs one operation on several chips by forking a child for each programmer in each round, and
 * merges what the children print, log and return. RUN_BENCH builds a Bench, whose run() prepares
 * the operation once and then repeats run_round: pipes and forks first, then a poll loop that
 * hands the bytes to take_input until the pipes have ended, then a blocking reap. Lines and
 * progress texts from piped children go through BenchOutput, which keeps the two apart on the
 * screen. Statuses and log texts wait in children_ until the round is over, so that the log keeps
 * the programmers' order.
 */
#include "programs/bench_run.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/operation_table.h"
#include "app/startup.h"
#include "batch/chip_outcome.h"
#include "batch/next_chip_prompt.h"
#include "batch/run_log.h"
#include "console/output_failure.h"
#include "platform/terminal/controlling_terminal.h"
#include "programs/fault_lines_terminal.h"
#include "programs/program_run.h"
#include "seam/seam.h"

namespace {

constexpr int USAGE_STATUS = 2;

// The signal that an ending status stands for, to pass on to the children.
int signal_of_status(int status) {
    // 143 is 128 + 15 (SIGTERM) and 129 is 128 + 1 (SIGHUP), the shell's way of writing a death by
    // signal; 255 stands outside that scheme and goes on as SIGINT. The 0 for other statuses is
    // what is_ending_status tests.
    switch (status) {
        case 255: return SIGINT;
        case 143: return SIGTERM;
        case 129: return SIGHUP;
        default: return 0;
    }
}

bool is_ending_status(int status) { return signal_of_status(status) != 0; }

// The command line each programmer's child runs: one --chip or --port, no --repeat.
std::vector<app::CommandLine> lines_of_programmers(const app::CommandLine& line) {
    // One copy serves all passes, so a field that differs between programmers must be set anew in
    // each, or the value of the one before would carry over. With a single chip or port the copy
    // goes out as it is, without the repeat flag; the result is never empty.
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
                // The index counts the child's own chips, and it has just one, so it becomes 0.
                // With chips A and B and faults tied to 0, 1 and 1, A's line gets the first fault
                // and B's line the other two, each with index 0.
                one.chip_fault_chips.push_back(0);
            }
            lines.push_back(one);
        }
    } else if (line.executable == app::Executable::earom && line.ports.size() > 1) {
        for (size_t i = 0; i < line.ports.size(); ++i) {
            one.port = line.ports[i];
            one.ports = {line.ports[i]};
            // port_words runs parallel to ports, so index i must exist in both; name_of_programmer
            // later reads the name from this one word.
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

// A child's files: the parent's, except that its standard error (a pipe to
// the parent) counts as a terminal where the parent's is one, so that its
// progress line reaches the parent's block, and that the log's pipe takes no
// flush to disk (the parent flushes the log itself).
class ChildFiles final : public platform::Files {
public:
    ChildFiles(platform::Files& files, bool error_is_terminal, int log_pipe)
        : files_(files), error_is_terminal_(error_is_terminal), log_pipe_(log_pipe) {}
    int open_for_reading(const char* path, int& handle) override { return files_.open_for_reading(path, handle); }
    int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) override {
        return files_.read(handle, buffer, capacity, count);
    }
    int write(int handle, const void* bytes, uint32_t count) override { return files_.write(handle, bytes, count); }
    void close(int handle) override { files_.close(handle); }
    const char* error_text(int error_number) override { return files_.error_text(error_number); }
    int create_replacement(const char* path, REPLACEMENT_FILE& file) override {
        return files_.create_replacement(path, file);
    }
    int open_for_appending(const char* path, int& handle) override { return files_.open_for_appending(path, handle); }
    // A pipe cannot be synced (fsync fails on it with EINVAL), so passing the call on would make a
    // good log line look like a failed one.
    int flush_to_disk(int handle) override { return handle == log_pipe_ ? 0 : files_.flush_to_disk(handle); }
    int rename(const char* from, const char* to, bool replace) override { return files_.rename(from, to, replace); }
    int remove(const char* path) override { return files_.remove(path); }
    int path_kind(const char* path, PATH_KIND& kind) override { return files_.path_kind(path, kind); }
    int make_folders(const char* path) override { return files_.make_folders(path); }
    int lock(int handle, const char* path, bool exclusive) override { return files_.lock(handle, path, exclusive); }
    int final_path(const char* path, char (&final_path)[FILE_PATH_CAPACITY]) override {
        return files_.final_path(path, final_path);
    }
    bool is_terminal(int handle) override {
        return handle == STANDARD_ERROR_HANDLE ? error_is_terminal_ : files_.is_terminal(handle);
    }

private:
    platform::Files& files_;
    bool error_is_terminal_;
    int log_pipe_;
};

// What the parent shows of the children: their lines, prefixed with their
// programmer, and their progress lines, one under the other below the
// lines (redrawn in place with the terminal's cursor-up and erase codes).
class BenchOutput {
public:
    BenchOutput(platform::Files& files, std::vector<ShownName> names, bool draws_progress)
        : files_(files), names_(std::move(names)), progress_(names_.size()), draws_progress_(draws_progress) {}

    // A whole line from child i's standard output or error.
    void line(size_t child, int handle, const std::string& text) {
        // The cursor rests on the block's first row, so a line written without erasing would run
        // into the old rows. The block is drawn again below the new line.
        erase_block();
        // The child's line was written by this program's own writers: its names are shown already.
        const std::string prefixed = (names_[child] + ": " + ShownText::own(text) + "\n").text();
        const int error = files_.write(handle, prefixed.data(), static_cast<uint32_t>(prefixed.size()));
        // The first failure of standard output is kept for run_round to report after the round; a
        // failed write to standard error is not recorded.
        if (error != 0 && handle == STANDARD_OUTPUT_HANDLE && output_error_ == 0) output_error_ = error;
        draw_block();
    }
    // Child i's progress text now; empty once it is removed.
    void progress(size_t child, const std::string& text) {
        // The same text can come twice: take_error_bytes shows a segment at the end of a read and
        // again when the CR after it arrives. The comparison spares the terminal the second
        // drawing.
        if (!draws_progress_ || progress_[child] == text) return;
        progress_[child] = text;
        draw_block();
    }
    // Every progress line removed, the cursor at the start of a line.
    void finish() {
        for (std::string& text : progress_) text.clear();
        erase_block();
    }
    // The error that stopped a result line from reaching standard output, or 0.
    int output_error() const { return output_error_; }

private:
    void write(const std::string& text) {
        files_.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
    }
    // The cursor stays at the start of the block's first line.
    void draw_block() {
        if (!draws_progress_) return;
        bool any = false;
        for (const std::string& text : progress_) any = any || !text.empty();
        // Once no programmer has a text, the block goes. While one text is left, each programmer
        // keeps a row, if only its name and a colon, so that the height stays the number of names
        // and the way back up is known.
        if (!any) return erase_block();
        std::string text;
        for (size_t i = 0; i < names_.size(); ++i) {
            text += "\r\x1b[K" + names_[i].text() + ": " + progress_[i];
            if (i + 1 < names_.size()) text += "\n";
        }
        // Three programmers make three rows joined by two line feeds, so the cursor stands on the
        // third and goes up 2. A single row must skip this, because terminals take a count of 0 as
        // 1 and would move up a row.
        if (names_.size() > 1) text += "\x1b[" + std::to_string(names_.size() - 1) + "A";
        write(text + "\r");
        drawn_ = true;
    }
    void erase_block() {
        // Nothing may be sent unless a block was drawn, since standard error need not be a
        // terminal. ESC[J clears from the cursor to the end of the screen, which covers the whole
        // block because draw_block left the cursor on its first row.
        if (!drawn_) return;
        write("\r\x1b[J");
        drawn_ = false;
    }

    platform::Files& files_;
    // Must stay declared before progress_: members are initialized in this order, and the
    // constructor takes the size of progress_ from names_ after the parameter has been moved from.
    std::vector<ShownName> names_;
    std::vector<std::string> progress_;
    bool draws_progress_;
    bool drawn_ = false;
    int output_error_ = 0;
};

// One child of a round: its process and the parent's ends of its pipes
// (standard output and error only with several programmers).
struct Child {
    // Stays -1 for a child that could not be started.
    pid_t pid = -1;
    // The three read ends are -1 when absent or already closed; the poll loop in run_round ends
    // when no child has one left.
    int output = -1;
    int error = -1;
    int log = -1;
    // Also set for a child that never started: run_round fills in its status, and reap must not
    // wait for it, as waitpid takes a pid of -1 to mean any child.
    bool reaped = false;
    int status = 0;
    std::string output_text;    // a line not yet whole
    std::string error_text;     // the segment after the last CR or LF
    bool error_in_progress = false;  // that segment began with a CR: a progress line
    std::string first_fault;    // the first line on standard error
    std::string log_text;       // the child's log line
};

// One bench run, up to its exit status. It keeps references to the backends, the command line and
// the programmer function, so these must outlive it. lines_, names_ and children_ share one index,
// the programmer's; children_ starts afresh in each round, while ending_ lasts for the whole run.
class Bench {
public:
    Bench(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run)
        : backends_(backends), line_(line), programmer_run_(programmer_run), lines_(lines_of_programmers(line)) {
        for (const app::CommandLine& one : lines_) names_.emplace_back(name_of_programmer(one));
        // With one programmer the child writes straight to the standard output and error it
        // inherits; only from two on are these piped and prefixed.
        several_ = lines_.size() > 1;
    }

    int run();

private:
    void write_line(int handle, const ShownText& text) {
        const std::string whole = (ShownName(line_.program_name) + ": " + text + "\n").text();
        backends_.files->write(handle, whole.data(), static_cast<uint32_t>(whole.size()));
    }
    void run_round();
    [[noreturn]] void run_child(size_t index, int output, int error, int log);
    void take_input(size_t index, int fd, BenchOutput& output);
    void take_error_bytes(size_t index, const char* bytes, size_t count, BenchOutput& output);
    void pass_on_break();
    void reap(bool blocking);
    std::string fallback_log_line(size_t index) const;

    const platform::Backends& backends_;
    const app::CommandLine& line_;
    const ProgrammerRun& programmer_run_;
    std::vector<app::CommandLine> lines_;
    std::vector<ShownName> names_;
    bool several_ = false;
    std::vector<Child> children_;
    int ending_ = 0;  // the break key's or an ending signal's status, once one came
    std::vector<int> parent_ends_;  // every descriptor a new child must close
};

// The first status to arrive is kept in ending_, which stops further rounds; a later one is still
// passed on to the children. Called where a signal may have come in: after poll, on an interrupted
// waitpid and at the end of a round.
void Bench::pass_on_break() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    if (ending_ == 0) ending_ = status;
    for (const Child& child : children_) {
        // kill takes a pid of -1 as every process it may signal, and the number of a reaped child
        // may already belong to another process.
        if (child.pid > 0 && !child.reaped) kill(child.pid, signal_of_status(status));
    }
}

void Bench::reap(bool blocking) {
    for (Child& child : children_) {
        while (!child.reaped) {
            int raw = 0;
            const pid_t done = waitpid(child.pid, &raw, blocking ? 0 : WNOHANG);
            if (done == child.pid) {
                child.reaped = true;
                // A child killed by SIGTERM gets 128 + 15 = 143, the number signal_of_status
                // knows, so run() treats it like one that returned 143 itself.
                child.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else if (done < 0 && errno == EINTR) {
                // The child waited for may end only because of this signal, so it is passed on
                // before waiting again.
                pass_on_break();
                continue;
            }
            if (!blocking || done < 0) break;
        }
    }
}

[[noreturn]] void Bench::run_child(size_t index, int output, int error, int log) {
    // The read ends of the children started earlier came along with the fork. While a copy stays
    // open here, a sibling whose parent has died would write into a pipe that nobody reads instead
    // of getting an error.
    for (const int fd : parent_ends_) close(fd);
    // Has to be asked before dup2 puts a pipe in the place of standard error; after that the
    // answer would be no.
    const bool error_is_terminal = backends_.files->is_terminal(STANDARD_ERROR_HANDLE);
    if (several_) {
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        close(output);
        close(error);
    }
    const app::CommandLine& one = lines_[index];
    ChildFiles files(*backends_.files, several_ && error_is_terminal, log);
    FaultLinesTerminal fault_lines(files, one.program_name);
    const int status = programmer_run_(one, [&](platform::PrinterPort& port) {
        // Installed inside the callback because the port is there only once programmer_run_ has
        // built it. The local objects handed over stay valid, as this function never returns.
        platform::install({&port, backends_.clock, backends_.speaker, &fault_lines, &files});
        int log_error = 0;
        const int chip_status = RUN_OPERATION_ON_CHIP(one, line_.log.empty() ? -1 : log, log_error);
        fault_lines.flush();
        return chip_status;
    });
    // Takes up what programmer_run_ reported after its callback returned, or without calling it at
    // all; _exit runs no destructors that could still write it.
    fault_lines.flush();
    // exit would run the handlers inherited from the parent and flush its copied stdio buffers a
    // second time. The parent can receive just the low 8 bits of the status.
    _exit(status & 0xFF);
}

// Splits standard error at each CR and LF, wherever a read happens to cut the bytes: the
// unfinished segment and its kind stay in the Child for the next call.
void Bench::take_error_bytes(size_t index, const char* bytes, size_t count, BenchOutput& output) {
    Child& child = children_[index];
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            child.error_text += c;
            continue;
        }
        // A progress line is "\rTEXT", rewritten in place, and removed as "\r   \r".
        if (child.error_in_progress) {
            const bool blank = child.error_text.find_first_not_of(' ') == std::string::npos;
            output.progress(index, blank ? std::string() : child.error_text);
        } else if (!child.error_text.empty() || c == '\n') {
            // An empty segment comes here only when an LF ended it and is passed on as an empty
            // line; the CR that opens a progress text after a finished line makes none.
            std::string text = child.error_text;
            if (child.first_fault.empty()) {
                const std::string own = line_.program_name + ": ";
                // The log entry has a field of its own for the program's name, so the message is
                // kept without it: with the name P, "P: no answer" becomes "no answer".
                child.first_fault = text.compare(0, own.size(), own) == 0 ? text.substr(own.size()) : text;
            }
            output.line(index, STANDARD_ERROR_HANDLE, text);
        }
        child.error_text.clear();
        child.error_in_progress = c == '\r';
    }
    // Shows the text without waiting for the CR that will end it, which may be long in coming. A
    // read that cuts "40%" after the 4 shows "4" first and "40%" after the next read.
    if (child.error_in_progress && !child.error_text.empty()) output.progress(index, child.error_text);
}

// Does a single read for each report of poll, since a second one could block on an empty pipe
// while other children wait to be heard.
void Bench::take_input(size_t index, int fd, BenchOutput& output) {
    Child& child = children_[index];
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // The pipe is still open and stays in the poll set, so the next pass reads it again.
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
        // The child is done with this pipe: what is left without a line end is a line.
        if (fd == child.output && !child.output_text.empty()) output.line(index, STANDARD_OUTPUT_HANDLE, child.output_text);
        if (fd == child.error && !child.error_text.empty() && !child.error_in_progress) {
            // An added LF sends the rest through the same path as a whole line, so that it can
            // also become first_fault.
            take_error_bytes(index, "\n", 1, output);
        }
        if (fd == child.error) output.progress(index, "");
        close(fd);
        if (fd == child.output) child.output = -1;
        if (fd == child.error) child.error = -1;
        if (fd == child.log) child.log = -1;
        return;
    }
    const std::string bytes(buffer, static_cast<size_t>(got));
    if (fd == child.log) {
        child.log_text += bytes;
    } else if (fd == child.output) {
        child.output_text += bytes;
        // A read may hold several lines or part of one: "good\nba" gives the line "good" and
        // leaves "ba" until its end arrives.
        for (size_t end; (end = child.output_text.find('\n')) != std::string::npos;) {
            output.line(index, STANDARD_OUTPUT_HANDLE, child.output_text.substr(0, end));
            child.output_text.erase(0, end + 1);
        }
    } else {
        take_error_bytes(index, bytes.data(), bytes.size(), output);
    }
}

// Runs one chip on each programmer and returns once the pipes are closed and the children waited
// for. What it leaves in children_, the statuses and the log texts, is what run() then counts and
// writes.
void Bench::run_round() {
    children_.assign(lines_.size(), Child{});
    parent_ends_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        int log_pipe[2];
        int output_pipe[2] = {-1, -1};
        int error_pipe[2] = {-1, -1};
        if (pipe(log_pipe) != 0 || (several_ && (pipe(output_pipe) != 0 || pipe(error_pipe) != 0))) {
            write_line(STANDARD_ERROR_HANDLE,
                       "cannot make a pipe for the programmer " + names_[i] + ": " + ERROR_NUMBER_TEXT(errno));
            children_[i].reaped = true;
            children_[i].status = batch::FAULT_STATUS;
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(log_pipe[0]);
            if (several_) {
                close(output_pipe[0]);
                close(error_pipe[0]);
            }
            // Never returns, so the child cannot fall into the parent's loop and fork children of
            // its own.
            run_child(i, output_pipe[1], error_pipe[1], log_pipe[1]);
        }
        // Must come before the next fork. A write end still open here, or inherited by a later
        // child, would keep the pipe from ever reporting its end, and the poll loop would not
        // finish.
        close(log_pipe[1]);
        if (several_) {
            close(output_pipe[1]);
            close(error_pipe[1]);
        }
        Child& child = children_[i];
        child.log = log_pipe[0];
        child.output = output_pipe[0];
        child.error = error_pipe[0];
        for (const int fd : {child.log, child.output, child.error}) {
            if (fd >= 0) parent_ends_.push_back(fd);
        }
        if (pid < 0) {
            write_line(STANDARD_ERROR_HANDLE,
                       "cannot start a process for the programmer " + names_[i] + ": " + ERROR_NUMBER_TEXT(errno));
            for (const int fd : {child.log, child.output, child.error}) {
                if (fd >= 0) close(fd);
            }
            child.log = child.output = child.error = -1;
            child.reaped = true;
            child.status = batch::FAULT_STATUS;
            continue;
        }
        child.pid = pid;
    }

    BenchOutput output(*backends_.files, names_, several_ && backends_.files->is_terminal(STANDARD_ERROR_HANDLE));
    for (;;) {
        // Built anew in each pass because take_input closes pipes and sets them to -1. owner[w] is
        // the child that watched[w] belongs to.
        std::vector<pollfd> watched;
        std::vector<size_t> owner;
        for (size_t i = 0; i < children_.size(); ++i) {
            for (const int fd : {children_[i].output, children_[i].error, children_[i].log}) {
                if (fd < 0) continue;
                watched.push_back({fd, POLLIN, 0});
                owner.push_back(i);
            }
        }
        if (watched.empty()) break;
        const int ready = poll(watched.data(), watched.size(), -1);
        if (ready < 0) {
            pass_on_break();
            continue;
        }
        for (size_t w = 0; w < watched.size(); ++w) {
            // Tests for more than POLLIN: a pipe whose writer is gone may report only POLLHUP, and
            // it takes a read to find its end and close it.
            if (watched[w].revents != 0) take_input(owner[w], watched[w].fd, output);
        }
        pass_on_break();
    }
    output.finish();
    // A child closes its pipes by ending, or shortly before, so its status may not be there yet;
    // hence the blocking wait.
    reap(true);
    if (const int error = output.output_error()) {
        write_line(STANDARD_ERROR_HANDLE, ShownText("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(error));
        // BenchOutput keeps the error but not whose line was lost, so no chip of this round may
        // count as good.
        for (Child& child : children_) child.status = batch::worse_status(child.status, batch::FAULT_STATUS);
    }
}

// The line of a child that ended before it could write its own (its
// programmer could not be set up): what the parent knows of it.
std::string Bench::fallback_log_line(size_t index) const {
    // The child sent no outcome, so apart from the message the fields keep their defaults.
    batch::ChipOutcome outcome;
    outcome.message = children_[index].first_fault;
    const std::string name = name_of_programmer(lines_[index]);
    batch::LogEntry entry{line_.program_name,
                          app::program_version(),
                          name.empty() ? std::nullopt : std::optional<std::string>(name),
                          batch::operation_row(line_.operation).name,
                          children_[index].status,
                          PLATFORM_UTC_SECONDS()};
    return batch::log_line(entry, outcome);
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
    FaultLinesTerminal fault_lines(*backends_.files, line_.program_name);
    // The parent works on no chip itself, so its copy has no port, and messages of the shared
    // routines go through fault_lines. Each child installs its own set over the one it inherits.
    platform::Backends parent = backends_;
    parent.port = nullptr;
    parent.terminal = &fault_lines;
    platform::install(parent);
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
    SET_PROGRAM_NAME(line_.program_name.c_str());

    int log_handle = -1;
    for (const app::CommandLine& one : lines_) REPORT_RUN_CUT_SHORT(one);
    // Done once, before the first fork, so that a load file or log that cannot be used ends the
    // run with no chip touched. log_handle stays below 0 when there is no log to write.
    if (const int status = PREPARE_OPERATION(line_, log_handle)) return status;

    int worst = batch::DONE_STATUS;
    int chips = 0;
    int good = 0;
    for (int round = 1;; ++round) {
        run_round();
        bool log_failed = false;
        for (size_t i = 0; i < children_.size(); ++i) {
            const int status = children_[i].status;
            ++chips;
            if (status == batch::DONE_STATUS) ++good;
            worst = batch::worse_status(worst, status);
            // A child can end with 255, 143 or 129 without the parent having seen a signal; that
            // too ends the run.
            if (is_ending_status(status) && ending_ == 0) ending_ = status;
            // After a failed append the other children are still counted, but their lines are not
            // tried.
            if (log_handle < 0 || log_failed) continue;
            const std::string text = children_[i].log_text.empty() ? fallback_log_line(i) : children_[i].log_text;
            if (const int error = batch::append_log_line(log_handle, text)) {
                write_line(STANDARD_ERROR_HANDLE, "cannot write the log " + ShownName(line_.log) + ": " +
                                                      ERROR_NUMBER_TEXT(error) + "; the run ends after this chip");
                worst = batch::worse_status(worst, batch::FAULT_STATUS);
                log_failed = true;
            }
        }
        // The children are already waited for, so this signals none of them; it notes a break that
        // came after the last poll, before the operator is asked for another chip.
        pass_on_break();
        if (!line_.repeat || log_failed || ending_ != 0) break;
        // The controlling terminal is installed just for the question. fault_lines must be back
        // before the next round, whose children inherit what is installed.
        parent.terminal = operator_terminal.get();
        platform::install(parent);
        const batch::NextChip next = batch::ask_for_next_chip(round);
        parent.terminal = &fault_lines;
        platform::install(parent);
        if (!next.another) {
            worst = batch::worse_status(worst, next.ending_status);
            break;
        }
    }
    if (log_handle >= 0) FILE_CLOSE(log_handle);
    if (line_.repeat) {
        // Chips whose child could not be started are counted too, as not good: five chips with
        // three done give "5 chips: 3 good, 2 not".
        const std::string summary = std::to_string(chips) + " chips: " + std::to_string(good) + " good, " +
                                    std::to_string(chips - good) + " not\n";
        if (const int error = backends_.files->write(STANDARD_OUTPUT_HANDLE, summary.data(),
                                                      static_cast<uint32_t>(summary.size()))) {
            write_line(STANDARD_ERROR_HANDLE, ShownText("cannot write the result to standard output: ") +
                                                  ERROR_NUMBER_TEXT(error));
            worst = batch::worse_status(worst, batch::FAULT_STATUS);
        }
    }
    return worst;
}

}  // namespace

int RUN_BENCH(const platform::Backends& backends, const app::CommandLine& line, const ProgrammerRun& programmer_run) {
    Bench bench(backends, line, programmer_run);
    return bench.run();
}
