/*
 * Passes each event to the one report installed at the time, or to one that ignores it. Small
 * helpers wrap a line in its event type, and ProgressReport thins frequent updates into fewer
 * events and closes them. The installed pointer does not own its target, so a report must outlive
 * its installation.
 */
#include "batch/report.h"

#include "seam/seam.h"

namespace batch {
namespace {

Report* installed = nullptr;

}  // namespace

ShownText shown_file(const std::string& file) {
    return file == "-" ? ShownText("standard input") : ShownText(ShownName(file));
}

void install_report(Report* report) { installed = report; }

Report& installed_report() {
    // Taken when nothing is installed, as before the first run is set up.
    struct NoReport final : Report {
        void take(const Event&) override {}
    };
    static NoReport none;
    return installed != nullptr ? *installed : none;
}

// previous_ is initialised before the body runs, so it holds the old report; nested scopes must
// end in reverse order.
ReportInstalled::ReportInstalled(Report& report) : previous_(installed) { installed = &report; }

ReportInstalled::~ReportInstalled() { installed = previous_; }

void report(const Event& event) { installed_report().take(event); }

void report_result(const ShownText& line) { report(ResultLine{line}); }

void report_fault(const ShownText& line) { report(FaultLine{line}); }

void report_note(const ShownText& line) { report(NoteLine{line}); }

void end_with_fault(const ShownText& line) {
    report_fault(line);
    END_PROGRAM(FAULT_STATUS);
}

void report_file_fault(const std::string& file, int line, const ShownText& text) {
    const ShownText where = shown_file(file);
    report(FaultLine{line > 0 ? where + ":" + decimal(line) + ": " + text : where + ": " + text, false});
}

ProgressReport::ProgressReport(const OperationSettings& settings, std::string operation, int total)
    : shown_(!settings.quiet), operation_(std::move(operation)), total_(total), start_us_(PLATFORM_NOW_US()) {}

void ProgressReport::update(int done) {
    // reported_at_ starts at -PROGRESS_STEP, so update(0) already reports; the next report comes
    // at 64 or later.
    if (!shown_ || done - reported_at_ < PROGRESS_STEP) return;
    reported_at_ = done;
    open_ = true;
    report(Progress{operation_, done, total_, PLATFORM_NOW_US() - start_us_});
}

void ProgressReport::finish() {
    // The destructor calls this too: open_ prevents a second ProgressEnd, and any at all when
    // nothing was reported.
    if (!open_) return;
    open_ = false;
    report(ProgressEnd{});
}

}  // namespace batch
