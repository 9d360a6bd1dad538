// The report of a run of one chip: its events as plain lines. Results on
// standard output; faults on standard error, the program's own as
// "PROGRAM: ..."; the progress line on standard error where it is a
// terminal, rewritten in place with carriage returns and blanks (no escape
// sequences) and removed before any other line. A result that cannot be
// written ends the run with status 1, after a fault line saying so (a script
// must not take a lost result for a good one).
#pragma once

#include <string>

#include "batch/report.h"

namespace batch {

class LinesReport final : public Report {
public:
    enum class LostResult { ends_the_run, is_kept };
    // A result that cannot be written ends the run, or (is_kept) is kept as
    // lost_result(), its fault line written, and no later result is written.
    explicit LinesReport(const std::string& program_name, LostResult lost = LostResult::ends_the_run)
        : program_(ShownName(program_name)), ends_run_(lost == LostResult::ends_the_run) {}
    void take(const Event& event) override;
    // The error that stopped a result from reaching standard output, or 0.
    int lost_result() const { return lost_result_; }

private:
    void write_result(const std::string& bytes, const char* what);
    void write_fault(const ShownText& line);
    void draw_progress(const std::string& text);
    void clear_progress();

    ShownText program_;
    bool ends_run_;
    int lost_result_ = 0;
    size_t width_ = 0;  // of the progress line drawn; 0 for none
};

}  // namespace batch
