// --log=FILE: one JSON object a line (JSON Lines) for every chip an
// operation ran on, appended and flushed to disk before the next chip (where
// the kernel can: a pipe, a FIFO or a terminal takes the line unsynced).
// FILE "-" is standard output.
//
// The fields, in this order: time (UTC, ISO 8601 to the second), program,
// version, programmer (the --port or --chip given; null for the default port
// or a new simulated chip), label (--label, or null), operation, dry_run (true for --dry-run: nothing
// was written), file and file_sha1 (null where no file is used), chip_sha1
// (of all 2048 cells after the operation; null where it did not end),
// cells_written (those written before a fault too), cells_differing,
// unstable_cells (null where the operation does not count them), result
// ("good", "differs", "failed"), status, message (the fault line, or null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "batch/chip_outcome.h"
#include "batch/operation_settings.h"
#include "seam/shown_text.h"

namespace batch {

struct LogEntry {
    std::string program;
    std::string version;
    std::optional<std::string> programmer;
    std::string operation;  // the option's name: "write", "blank-check"
    int status = 0;         // the chip's exit status
    int64_t utc_seconds = 0;
    std::optional<std::string> label = std::nullopt;  // --label
};

// The line, ended by a newline. Text is kept as UTF-8; control characters
// are escaped and a byte that is no UTF-8 becomes U+FFFD.
std::string log_line(const LogEntry& entry, const ChipOutcome& outcome);

// "2026-12-22T10:15:03Z".
std::string utc_time_text(int64_t utc_seconds);

// "good", "differs" or "failed" for a chip's exit status.
const char* result_of_status(int status);

// How the lines name the log: "-" is standard output.
ShownText shown_log_name(const std::string& path);

// Opens FILE to append to: 0, or its fault line written and FAULT_STATUS.
int open_log(const std::string& path, int& handle);
// Closes what open_log opened (standard output stays open).
void close_log(int handle);

// The line written at the end of the log and flushed to disk: 0, or the
// error number that stopped it.
int append_log_line(int handle, const std::string& line);

}  // namespace batch
