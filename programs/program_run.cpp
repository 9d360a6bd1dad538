#include "programs/program_run.h"

#include <optional>

#include "app/journal_place_of.h"
#include "app/startup.h"
#include "batch/chip_operations.h"
#include "batch/chip_outcome.h"
#include "batch/output_lines.h"
#include "batch/run_log.h"
#include "batch/undo_run.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "programs/fault_lines_terminal.h"
#include "programs/settings_reading.h"
#include "records/record_source.h"
#include "seam/seam.h"

namespace {

int write_text(platform::Files& files, int handle, const ShownText& line) {
    const std::string& text = line.text();
    return files.write(handle, text.data(), static_cast<uint32_t>(text.size()));
}

// Help and version on standard output; an output that cannot take them is a
// fatal fault.
int show(platform::Files& files, const app::CommandLine& line, const ShownText& text) {
    const int error = write_text(files, STANDARD_OUTPUT_HANDLE, text);
    if (error == 0) return 0;
    write_text(files, STANDARD_ERROR_HANDLE,
               ShownName(line.program_name) + ": cannot write to standard output: " + files.error_text(error) + "\n");
    return 1;
}

// The operation's row runs it, with the journal of its programmer.
int run_operation(const app::CommandLine& line) {
    batch::OperationSettings settings = line.settings;
    settings.journal = app::journal_place_of(line);
    return batch::operation_row(line.operation).run(settings, line.arguments);
}

// A port that cannot be had: its one line, however long (the window wraps it).
void write_unavailable_port(const platform::PlatformUnavailable& failure) {
    try {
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

// The programmer that --log names: the --chip or the --port given.
std::optional<std::string> programmer_of(const app::CommandLine& line) {
    if (line.executable == app::Executable::earom_sim) {
        if (line.chip.empty()) return std::nullopt;
        return line.chip;
    }
    if (line.port_words.empty()) return std::nullopt;
    return line.port_words.front();
}

}  // namespace

void REPORT_RUN_CUT_SHORT(const app::CommandLine& line) {
    const batch::OperationRow& row = batch::operation_row(line.operation);
    // --undo and --history say it in their own way.
    if (!row.reaches_port || row.needs_journal) return;
    try {
        batch::OperationSettings settings = line.settings;
        settings.journal = app::journal_place_of(line);
        batch::report_run_cut_short(settings);
    } catch (const platform::ProgramEnd&) {
        // the break key meanwhile: the operation acts on it
    }
}

int PREPARE_OPERATION(const app::CommandLine& line, int& log_handle) {
    log_handle = -1;
    try {
        // The load file first: a run refused for it creates no log.
        batch::prepare_operation(batch::operation_row(line.operation), line.settings, line.arguments);
        if (!line.log.empty()) {
            if (const int status = batch::open_log(line.settings, line.log, log_handle)) return status;
        }
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    }
    return 0;
}

int RUN_OPERATION_ON_CHIP(const app::CommandLine& line, int log_handle, int& log_error) {
    batch::reset_chip_outcome();
    int status;
    try {
        status = run_operation(line);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const platform::PlatformUnavailable& failure) {
        write_unavailable_port(failure);
        status = 1;
    }
    log_error = 0;
    if (log_handle < 0) return status;
    batch::LogEntry entry{line.program_name, app::program_version(), programmer_of(line),
                          batch::operation_row(line.operation).name, status, PLATFORM_UTC_SECONDS()};
    log_error = batch::append_log_line(log_handle, batch::log_line(entry, batch::chip_outcome()));
    if (log_error != 0) {
        batch::write_fault_line(line.settings, "cannot write the log " + ShownName(line.log) + ": " +
                                                   ERROR_NUMBER_TEXT(log_error) + "; the run ends after this chip");
    }
    return status;
}

int RUN_PROGRAM_ON(const platform::Backends& backends, const app::CommandLine& line) {
    platform::Files& files = *backends.files;
    switch (line.action) {
        case app::Action::usage_error:
            write_text(files, STANDARD_ERROR_HANDLE,
                       (line.usage_error_in_file ? ShownText() : ShownName(line.program_name) + ": ") +
                           line.usage_error + "\n" + ShownText::own(app::try_help_line(line)));
            return 2;
        // Their names (the program's, the settings files') are shown.
        case app::Action::show_help: return show(files, line, ShownText::own(app::usage_text(line)));
        case app::Action::show_version: return show(files, line, ShownText::own(app::version_text(line)));
        default: break;
    }

    platform::Backends run_backends = backends;
    std::optional<FaultLinesTerminal> fault_lines;
    if (line.action != app::Action::operator_face) {
        fault_lines.emplace(files, line.program_name);
        run_backends.terminal = &*fault_lines;
    }
    platform::install(run_backends);
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
    SET_PROGRAM_NAME(line.program_name.c_str());
    int status = 0;
    if (line.action == app::Action::operator_face) {
        try {
            START_UP(static_cast<int>(line.operands.size()), line.operands.empty() ? "" : line.operands[0].c_str());
        } catch (const platform::ProgramEnd& end) {
            status = end.status;
        } catch (const platform::PlatformUnavailable& failure) {
            write_unavailable_port(failure);
            status = 1;
        }
    } else {
        REPORT_RUN_CUT_SHORT(line);
        int log_handle = -1;
        status = PREPARE_OPERATION(line, log_handle);
        if (status == 0) {
            int log_error = 0;
            status = RUN_OPERATION_ON_CHIP(line, log_handle, log_error);
            if (log_error != 0) status = batch::worse_status(status, batch::FAULT_STATUS);
        }
        if (log_handle >= 0) FILE_CLOSE(log_handle);
    }
    CLOSE_RECORD_FILE_LEFT_OPEN();
    if (fault_lines) fault_lines->flush();
    if (run_backends.speaker != nullptr) run_backends.speaker->stop();
    return status;
}

int RUN_PROGRAM_ON(const platform::Backends& backends, int argc, const char* const* argv, app::Executable executable,
                   const SettingsPlaces* settings_places) {
    app::CommandLine line = app::parse_command_line(argc, argv, executable);
    if (settings_places != nullptr) read_settings(line, *backends.files, *settings_places);
    return RUN_PROGRAM_ON(backends, line);
}
