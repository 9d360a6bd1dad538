/*
 * Runs a parsed command line on a given set of backends and turns the endings thrown on the way
 * into an exit status. Help, version and usage errors need only the files; any other action first
 * installs the backends and resets the program-wide values. A chip operation then goes through the
 * report of a run cut short, the preparation, the run on the chip and the closing of the log, in
 * that order, while the operator's face goes through START_UP. The other functions split a line by
 * programmer and build what the log says of it.
 */
#include "programs/program_run.h"

#include <memory>
#include <optional>

#include "app/journal_place_of.h"
#include "app/option_table.h"
#include "app/startup.h"
#include "batch/chip_operations.h"
#include "batch/chip_outcome.h"
#include "batch/go_on_prompt.h"
#include "batch/report.h"
#include "batch/report_lines.h"
#include "batch/run_log.h"
#include "batch/undo_run.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "platform/terminal/controlling_terminal.h"
#include "programs/fault_lines_terminal.h"
#include "programs/run_files_check.h"
#include "programs/settings_reading.h"
#include "records/record_source.h"
#include "seam/seam.h"

namespace {

// Returns 0 or an error number that files.error_text can put into words. It writes through the
// files it is given, so it works before START_RUN has installed any backend.
int write_text(platform::Files& files, int handle, const ShownText& line) {
    const std::string& text = line.text();
    return files.write(handle, text.data(), static_cast<uint32_t>(text.size()));
}

// Help and version on standard output; an output that cannot take them is a
// fatal fault.
int show(platform::Files& files, const app::CommandLine& line, const ShownText& text) {
    const int error = write_text(files, STANDARD_OUTPUT_HANDLE, text);
    if (error == 0) return DONE_STATUS;
    write_text(files, STANDARD_ERROR_HANDLE,
               ShownName(line.program_name) + ": cannot write to standard output: " + files.error_text(error) + "\n");
    return FAULT_STATUS;
}


// A port that cannot be had: its one line, however long (the window wraps it).
void write_unavailable_port(const platform::PlatformUnavailable& failure) {
    try {
        // Each piece takes what it can hold of the rest, and the loop moves on by the length the
        // piece reports, so a long message goes out in several pieces without a gap. An empty
        // message writes just the line end.
        for (const char* rest = failure.message; *rest != '\0';) {
            const TEXT79 piece(rest);
            WRITE_TEXT(piece);
            rest += piece.length;
        }
        WRITE_LINE_END();
    } catch (const platform::ProgramEnd&) {
        // a break pressed meanwhile: the port failure still decides the status
    }
}


// The report of an operation on one chip: each event goes on to the report
// installed before, and into the chip's outcome for the log.
class ChipRunReport final : public batch::Report {
public:
    explicit ChipRunReport(batch::Report& shown) : shown_(shown) {}
    void take(const batch::Event& event) override {
        // The outcome takes the event first, so the log still has it if showing it throws.
        outcome.take(event);
        shown_.take(event);
    }
    batch::ChipOutcome outcome;

private:
    batch::Report& shown_;
};

// An operation of many writes: its cost stated on the controlling terminal
// and a yes awaited, before any chip is touched (--yes and --dry-run: none).
// 0 to go on; otherwise the run's status, its line written.
int ASK_BEFORE_WRITING(const app::CommandLine& line) {
    const batch::OperationRow& row = batch::operation_row(line.operation);
    if (row.states_its_cost == nullptr || line.settings.yes || line.settings.dry_run) return DONE_STATUS;
    const std::string option = app::option_of(line.operation);
    int error = 0;
    const std::unique_ptr<platform::Terminal> terminal = platform::open_controlling_terminal(error);
    if (!terminal) {
        const std::string text = (ShownName(line.program_name) + ": " + ShownText::own(option) +
                                  " asks on the controlling terminal (/dev/tty) before it writes, and there is none (" +
                                  ERROR_NUMBER_TEXT(error) + "); give --yes to go on without asking\n")
                                     .text() +
                                 app::try_help_line(line);
        FILE_WRITE(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
        return USAGE_STATUS;
    }
    // ask_to_go_on is given no terminal and uses the installed one, so the controlling terminal is
    // installed just for the question. The former backends are put back before the answer is
    // judged: the refusal's fault line then goes out the run's usual way, and the installed
    // backends no longer point at a terminal that is destroyed on return.
    const platform::Backends before = platform::installed();
    platform::Backends asking = before;
    asking.terminal = terminal.get();
    platform::install(asking);
    const batch::GoOn answer = batch::ask_to_go_on(row.states_its_cost());
    platform::install(before);
    if (answer.yes) return DONE_STATUS;
    // An ending status that came with the answer wins over the plain refusal below, so no second
    // line is written for it.
    if (answer.ending_status != 0) return answer.ending_status;
    batch::report_fault(ShownText::own(option + " not run: the answer was not yes; nothing was written"));
    return FAULT_STATUS;
}

// What the operation is told besides the line's settings: who reads, as the
// log names them (for a manifest), and the journal of its programmer.
batch::OperationSettings settings_of_run(const app::CommandLine& line) {
    batch::OperationSettings settings = line.settings;
    settings.program_name = line.program_name;
    settings.version = app::program_version();
    settings.programmer = programmer_of(line);
    settings.log = line.log;
    settings.journal = app::journal_place_of(line);
    return settings;
}

// The operation's row runs it.
int run_operation(const app::CommandLine& line) {
    return batch::operation_row(line.operation).run(settings_of_run(line), line.arguments);
}

}  // namespace

// Reports through the installed backends and report, so both must be in place before the call.
// Operations that do not reach the port are passed over.
void REPORT_RUN_CUT_SHORT(const app::CommandLine& line) {
    const batch::OperationRow& row = batch::operation_row(line.operation);
    // --undo and --history say it in their own way.
    if (!row.reaches_port || row.needs_journal) return;
    try {
        batch::report_run_cut_short(settings_of_run(line));
    } catch (const platform::ProgramEnd&) {
        // the break key meanwhile: the operation acts on it
    }
}

// Does all that can refuse a run before its chip is touched, and returns 0 only when the operation
// may start. log_handle stays -1 when the line names no log; otherwise the caller has to close it.
int PREPARE_OPERATION(const app::CommandLine& line, int& log_handle) {
    log_handle = -1;
    try {
        // The load file first: a run refused for it creates no log, and
        // asks nothing.
        batch::prepare_operation(batch::operation_row(line.operation), line.settings, line.arguments);
        // Any status but 0 stops here. The log is opened after the question, so a refused question
        // leaves log_handle at -1.
        if (const int status = ASK_BEFORE_WRITING(line)) return status;
        if (!line.log.empty()) {
            if (const int status = batch::open_log(line.log, log_handle)) return status;
        }
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    }
    return DONE_STATUS;
}

// Returns the status of the operation alone. A log line that could not be written comes back
// separately in log_error, so that the caller decides what it does to the run.
int RUN_OPERATION_ON_CHIP(const app::CommandLine& line, int log_handle, int& log_error) {
    // installed_report() is read before chip_report is installed, so events are passed on to the
    // former report and not back to chip_report itself. The installation is declared second and
    // therefore ends first, while chip_report still exists.
    ChipRunReport chip_report(batch::installed_report());
    const batch::ReportInstalled installed(chip_report);
    int status;
    try {
        status = run_operation(line);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const platform::PlatformUnavailable& failure) {
        write_unavailable_port(failure);
        status = FAULT_STATUS;
    }
    // One reading of the clock serves both the ChipEnd event and the log entry, so the two agree.
    // The event is reported before the log line is built, because it passes through chip_report
    // and belongs to the outcome that the line is made from.
    const int64_t ended_at = PLATFORM_UTC_SECONDS();
    batch::report(batch::ChipEnd{status, ended_at});
    log_error = 0;
    if (log_handle < 0) return status;
    log_error = batch::append_log_line(log_handle, batch::log_line(log_entry_of(line, status, ended_at), chip_report.outcome));
    if (log_error != 0) {
        batch::report_fault("cannot write the log " + batch::shown_log_name(line.log) + ": " +
                            ERROR_NUMBER_TEXT(log_error) + "; the run ends after this chip");
    }
    return status;
}

// Gives nothing when the line names no programmer. A line that still holds several ports yields
// only the first one's word, so split a bench line with lines_of_programmers before asking.
std::optional<std::string> programmer_of(const app::CommandLine& line) {
    if (line.executable == app::Executable::earom_sim) {
        if (line.chip.empty()) return std::nullopt;
        return line.chip;
    }
    if (line.port_words.empty()) return std::nullopt;
    return line.port_words.front();
}

// Each result is a full copy of the line with only the programmer's own fields narrowed and repeat
// switched off. The order is that of the command line, and a line with one programmer or none
// still gives one result.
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
            // The two fault lists run in parallel, the second holding the index of the chip each
            // fault belongs to. With chips A and B and indexes 1, 0, 1, the line for B (i = 1)
            // takes the first and third faults; both get index 0, since B is the only chip of its
            // line.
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
            // port_words is indexed like ports, so it must hold a word for each port.
            one.port_words = {line.port_words[i]};
            lines.push_back(one);
        }
    } else {
        lines.push_back(one);
    }
    return lines;
}

// An empty label goes in as no value, not as empty text.
batch::LogEntry log_entry_of(const app::CommandLine& line, int status, int64_t utc_seconds) {
    return {line.program_name,
            app::program_version(),
            programmer_of(line),
            batch::operation_row(line.operation).name,
            status,
            utc_seconds,
            line.settings.label.empty() ? std::nullopt : std::optional<std::string>(line.settings.label)};
}

// The name is set after the reset, so the reset cannot undo it.
void START_RUN(const platform::Backends& backends, const app::CommandLine& line) {
    platform::install(backends);
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
    SET_PROGRAM_NAME(line.program_name.c_str());
}

// backends.files must not be null, as even a usage error writes through it.
int RUN_PROGRAM_ON(const platform::Backends& backends, const app::CommandLine& line) {
    platform::Files& files = *backends.files;
    switch (line.action) {
        case app::Action::usage_error:
            write_text(files, STANDARD_ERROR_HANDLE,
                       (line.usage_error_in_file ? ShownText() : ShownName(line.program_name) + ": ") +
                           line.usage_error + "\n" + ShownText::own(app::try_help_line(line)));
            return USAGE_STATUS;
        // Their names (the program's, the settings files') are shown.
        case app::Action::show_help: return show(files, line, ShownText::own(app::usage_text(line)));
        case app::Action::show_version: return show(files, line, ShownText::own(app::version_text(line)));
        default: break;
    }

    platform::Backends run_backends = backends;
    std::optional<FaultLinesTerminal> fault_lines;
    if (line.action != app::Action::operator_face) {
        fault_lines.emplace();
        // Changed on a copy, so the caller's backends keep their own terminal.
        run_backends.terminal = &*fault_lines;
    }
    START_RUN(run_backends, line);
    // Installed before the steps below, since they report faults, and RUN_OPERATION_ON_CHIP passes
    // its events on to this report.
    batch::LinesReport lines(line.program_name);
    const batch::ReportInstalled installed(lines);
    int status = 0;
    if (line.action == app::Action::operator_face) {
        try {
            START_UP(static_cast<int>(line.operands.size()), line.operands.empty() ? "" : line.operands[0].c_str());
        } catch (const platform::ProgramEnd& end) {
            status = end.status;
        } catch (const platform::PlatformUnavailable& failure) {
            write_unavailable_port(failure);
            status = FAULT_STATUS;
        }
    } else {
        REPORT_RUN_CUT_SHORT(line);
        int log_handle = -1;
        status = PREPARE_OPERATION(line, log_handle);
        if (status == 0) {
            int log_error = 0;
            status = RUN_OPERATION_ON_CHIP(line, log_handle, log_error);
            // The lost log line is weighed in here, so that an operation that itself ended with 0
            // does not make the whole run look successful.
            if (log_error != 0) status = worse_status(status, FAULT_STATUS);
        }
        batch::close_log(log_handle);
    }
    CLOSE_RECORD_FILE_LEFT_OPEN();
    // Flushed by hand while the lines report is still installed: locals are destroyed in reverse
    // order, so the terminal's own destructor would run only after that report is gone.
    if (fault_lines) fault_lines->flush();
    if (run_backends.speaker != nullptr) run_backends.speaker->stop();
    return status;
}

// With null settings_places the line stays as parsed. The file check comes after the settings, so
// that it judges the line in its final form.
int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv, app::Executable executable,
                   const SettingsPlaces* settings_places) {
    app::CommandLine line = app::parse_command_line(argc, argv, executable);
    if (settings_places != nullptr) read_settings(line, *backends.files, *settings_places);
    check_run_files(line, *backends.files);
    return RUN_PROGRAM_ON(backends, line);
}
