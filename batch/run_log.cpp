/*
 * Builds the JSON line that tells of one chip's operation and puts it at the end of a log.
 * open_log gives the handle, log_line joins the facts of the run in LogEntry with what the
 * operation left in ChipOutcome, append_log_line writes and flushes the text, and close_log ends
 * the use of the handle. Errors in opening are reported here, while errors in appending go back to
 * the caller as a number.
 */
#include "batch/run_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "batch/report.h"
#include "image/sha1_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

// The statuses of the break key and the ending signals, which write no
// fault line of their own worth keeping ("^C" at most).
std::optional<std::string> ending_message(int status) {
    // Nothing for a status that stands for no signal; log_line then falls back on the outcome's
    // own message.
    if (ending_signal_of_status(status) == 0) return std::nullopt;
    for (const EXIT_STATUS_MEANING& meaning : EXIT_STATUSES) {
        if (meaning.status == status) return std::string("ended by ") + meaning.words;
    }
    return std::nullopt;
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json count_or_null(const std::optional<int>& count) {
    return count ? nlohmann::ordered_json(*count) : nlohmann::ordered_json(nullptr);
}

// What to do about a log that cannot be opened, by the reason.
const char* open_hint(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return "(name a file you may write, or give yourself the right to write it)";
        case ENOENT:
        case ENOTDIR: return "(name a file in a folder that exists)";
        case EROFS: return "(name a file on a file system that can be written)";
        case ENOSPC:
        case EDQUOT: return "(name a file where there is room)";
        default: return "(name a regular file)";
    }
}

}  // namespace

const char* result_of_status(int status) {
    if (status == DONE_STATUS) return "good";
    if (status == CHIP_DIFFERS_STATUS) return "differs";
    return "failed";
}

std::string utc_time_text(int64_t utc_seconds) {
    using namespace std::chrono;
    const sys_seconds time{seconds{utc_seconds}};
    // Rounds down, not towards zero, so that times before 1970 come out right too: -1 gives the
    // day 1969-12-31 and the clock 23:59:59.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int{date.year()}, unsigned{date.month()},
                  unsigned{date.day()}, static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    return text;
}

std::string log_line(const LogEntry& entry, const ChipOutcome& outcome) {
    std::optional<std::string> message;
    // An ending by a signal goes before a message the outcome may hold.
    if (const std::optional<std::string> ending = ending_message(entry.status)) {
        message = ending;
    } else if (!outcome.message.empty()) {
        message = outcome.message;
    }
    std::optional<std::string> chip_sha1;
    // The digest stands for the chip after a finished operation, so cells reported before a fault
    // or a signal are not used. A chip that differs still gets one when its cells are known.
    if (outcome.cells && entry.status != FAULT_STATUS && ending_signal_of_status(entry.status) == 0) {
        chip_sha1 = image::sha1_text(
            std::string_view(reinterpret_cast<const char*>(outcome.cells->data()), outcome.cells->size()));
    }
    const bool has_file = !outcome.file.empty();
    // ordered_json keeps the fields in the order they are set here; the plain json type would sort
    // them by name.
    nlohmann::ordered_json line;
    line["time"] = utc_time_text(entry.utc_seconds);
    line["program"] = entry.program;
    line["version"] = entry.version;
    line["programmer"] = text_or_null(entry.programmer);
    line["label"] = text_or_null(entry.label);
    line["operation"] = entry.operation;
    line["dry_run"] = outcome.dry_run;
    line["file"] = has_file ? nlohmann::ordered_json(outcome.file) : nlohmann::ordered_json(nullptr);
    line["file_sha1"] = text_or_null(has_file ? outcome.file_sha1 : std::nullopt);
    line["chip_sha1"] = text_or_null(chip_sha1);
    line["cells_written"] = count_or_null(outcome.cells_written);
    line["cells_differing"] = count_or_null(outcome.cells_differing);
    line["unstable_cells"] = count_or_null(outcome.unstable_cells);
    line["result"] = result_of_status(entry.status);
    line["status"] = entry.status;
    line["message"] = text_or_null(message);
    // Indent -1 keeps the object on one line, as one line per chip needs. With the library's
    // default handler a byte that is no UTF-8, say in a file name, would throw instead of being
    // replaced.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

ShownText shown_log_name(const std::string& path) {
    return path == "-" ? ShownText("standard output") : ShownText(ShownName(path));
}

int open_log(const std::string& path, int& handle) {
    if (path == "-") {
        handle = STANDARD_OUTPUT_HANDLE;
        return DONE_STATUS;
    }
    const int error = FILE_OPEN_FOR_APPENDING(path.c_str(), handle);
    if (error == 0) return DONE_STATUS;
    FILE_IDENTITY found;
    // ENXIO comes from a FIFO opened for writing without waiting while it has no reader, but a
    // device file can give it too, so the kind of file is looked up before the FIFO is blamed.
    if (error == ENXIO && FILE_IDENTIFY(path.c_str(), found) == 0 && found.kind == FILE_KIND::FIFO) {
        report_fault("cannot open the log: nothing reads the FIFO " + ShownName(path) +
                     "; start its reader first (no chip was touched)");
    } else {
        report_fault("cannot open the log " + ShownName(path) + ": " + ERROR_NUMBER_TEXT(error) +
                     "; no chip was touched " + open_hint(error));
    }
    return FAULT_STATUS;
}

void close_log(int handle) {
    // A negative handle stands for no open log, so closing is harmless then.
    if (handle >= 0 && handle != STANDARD_OUTPUT_HANDLE) FILE_CLOSE(handle);
}

int append_log_line(int handle, const std::string& line) {
    // A failed write returns at once, without a flush. After a good write an error can still come
    // from the flush, so an error does not prove that the line is absent from the log.
    if (const int error = FILE_WRITE(handle, line.data(), static_cast<uint32_t>(line.size()))) return error;
    const int error = FILE_FLUSH_TO_DISK(handle);
    // A pipe, a FIFO or a terminal has the line once it is written.
    return error == EINVAL || error == EROFS ? 0 : error;
}

}  // namespace batch
