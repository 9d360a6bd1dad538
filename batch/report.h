// How an operation reports: every line it shows, its progress and what it
// did to the chip go as events to the report installed for the run, never
// straight to a stream. The report decides where they go: a run of one chip
// writes them as plain lines (report_lines.h), each child of a bench sends
// them to its parent as framed records (report_records.h), and the parent
// shows them prefixed with their programmer and logs each chip from them.
//
// An operation writes
//     report_result("all " + decimal(n) + " bytes match");  // standard output
//     report_fault("cannot open " + ShownName(file) + ...);   // "PROGRAM: ..." on standard error
//     report_note("cells 400-7FF repeat 000-3FF; ...");     // "PROGRAM: note: ..." on standard error
//     end_with_fault(...);                                   // the same, then status 1
//     ProgressReport progress(settings, "verify", total);    // progress.update(done) in its loop
//     report(CellsDiffering{differ});                        // what the log says of the chip
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "batch/operation_settings.h"
#include "batch/progress_text.h"
#include "image/chip_image.h"
#include "seam/shown_text.h"

namespace batch {

// A line of the operation's result, for standard output (without its newline).
struct ResultLine {
    ShownText text;
};
// Text for standard output as it stands, of whole lines (a dump) or of any
// bytes (the cells that --read=- writes); what names it in the line of a
// write that fails: "the dump".
struct ResultText {
    std::string bytes;
    std::string what;
};
// A fault line for standard error (without its newline). A line of the
// program's own starts with its name ("earom: "); a line about a place in a
// file ("load.hex:3: ...") stands as it is.
struct FaultLine {
    ShownText text;
    bool own_line = true;
};
// A hint after the result, for standard error as "PROGRAM: note: ..."
// (without its newline): not a fault, and the status does not change.
struct NoteLine {
    ShownText text;
};
// done of total cells, elapsed_us after the operation began.
struct Progress {
    std::string operation;
    int done = 0;
    int total = 0;
    uint64_t elapsed_us = 0;
};
// The progress line is done with (a later Progress starts a new one).
struct ProgressEnd {};

// What the operation did to the chip, for the log.
struct FileUsed {  // the load file, or the file the cells went to
    std::string name;
    std::string sha1;  // of the file's bytes
};
struct CellsKnown {  // every cell as the operation left it
    std::array<uint8_t, EAROM_CELLS> cells{};
};
struct CellsWritten {  // also when a fault stopped the write part-way
    int count = 0;
};
struct CellsDiffering {
    int count = 0;
};
struct UnstableCells {
    int count = 0;
};
struct DryRun {};  // nothing was written: the operation said what it would write
// The operation has ended with this status (after everything above).
struct ChipEnd {
    int status = 0;
    int64_t utc_seconds = 0;
};

using Event = std::variant<ResultLine, ResultText, FaultLine, NoteLine, Progress, ProgressEnd, FileUsed, CellsKnown,
                           CellsWritten, CellsDiffering, UnstableCells, DryRun, ChipEnd>;

// Where the events of a run go.
class Report {
public:
    virtual ~Report() = default;
    // A ResultLine or ResultText that cannot be written may end the program
    // (END_PROGRAM); no other event does.
    virtual void take(const Event& event) = 0;
};

// The report of this run from now on (RESET_PROGRAM_WIDE_VALUES installs the
// plain lines of a program named "earom"); with nullptr, events go nowhere.
void install_report(Report* report);

// The report installed now.
Report& installed_report();

// Installs a report for a scope, and the one before it again after.
class ReportInstalled {
public:
    explicit ReportInstalled(Report& report);
    ~ReportInstalled();
    ReportInstalled(const ReportInstalled&) = delete;
    ReportInstalled& operator=(const ReportInstalled&) = delete;

private:
    Report* previous_;
};

void report(const Event& event);
void report_result(const ShownText& line);
void report_fault(const ShownText& line);
void report_note(const ShownText& line);
// The fault line, then the end of the run with FAULT_STATUS.
[[noreturn]] void end_with_fault(const ShownText& line);
// "FILE:LINE: text" (or "FILE: text" for line 0), FILE as shown_file shows it.
void report_file_fault(const std::string& file, int line, const ShownText& text);
// A file of the run as its lines name it: "-" is standard input.
ShownText shown_file(const std::string& file);

// The progress of a long operation, unless --quiet: a Progress event when
// PROGRESS_STEP cells (progress_text.h) have passed since the last one, a ProgressEnd at the end.
class ProgressReport {
public:
    ProgressReport(const OperationSettings& settings, std::string operation, int total);
    ~ProgressReport() { finish(); }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    void update(int done);
    // The line removed now (a later update starts it again).
    void finish();

private:
    bool shown_;
    std::string operation_;
    int total_;
    int reported_at_ = -PROGRESS_STEP;
    bool open_ = false;
    uint64_t start_us_;
};

}  // namespace batch
