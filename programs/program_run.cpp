#include "programs/program_run.h"

#include <optional>

#include "app/option_table.h"
#include "app/startup.h"
#include "console/output_failure.h"
#include "console/screen.h"
#include "programs/fault_lines_terminal.h"
#include "programs/settings_reading.h"
#include "records/record_source.h"

namespace {

int write_text(platform::Files& files, int handle, const std::string& text) {
    return files.write(handle, text.data(), static_cast<uint32_t>(text.size()));
}

// Help and version on standard output; an output that cannot take them is a
// fatal fault.
int show(platform::Files& files, const app::CommandLine& line, const std::string& text) {
    const int error = write_text(files, STANDARD_OUTPUT_HANDLE, text);
    if (error == 0) return 0;
    write_text(files, STANDARD_ERROR_HANDLE,
               line.program_name + ": cannot write to standard output: " + files.error_text(error) + "\n");
    return 1;
}

// The operation's row runs it.
int run_operation(const app::CommandLine& line) {
    const app::OptionRow* row = app::row_selecting(line.action);
    return row != nullptr && row->run != nullptr ? row->run(line) : 1;
}

}  // namespace

int RUN_PROGRAM_ON(const platform::Backends& backends, const app::CommandLine& line) {
    platform::Files& files = *backends.files;
    switch (line.action) {
        case app::Action::usage_error:
            write_text(files, STANDARD_ERROR_HANDLE,
                       (line.usage_error_in_file ? "" : line.program_name + ": ") + line.usage_error + "\n" +
                           app::try_help_line(line));
            return 2;
        case app::Action::show_help: return show(files, line, app::usage_text(line));
        case app::Action::show_version: return show(files, line, app::version_text(line));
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
    try {
        if (line.action == app::Action::operator_face) {
            START_UP(static_cast<int>(line.operands.size()), line.operands.empty() ? "" : line.operands[0].c_str());
        } else {
            status = run_operation(line);
        }
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const platform::PlatformUnavailable& failure) {
        try {
            // One line, however long: the window wraps it.
            for (const char* rest = failure.message; *rest != '\0';) {
                const TEXT79 piece(rest);
                WRITE_TEXT(piece);
                rest += piece.length;
            }
            WRITE_LINE_END();
        } catch (const platform::ProgramEnd&) {
            // a break pressed meanwhile: the port failure still decides the status
        }
        status = 1;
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
