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
    explicit LinesReport(const std::string& program_name) : program_(ShownName(program_name)) {}
    void take(const Event& event) override;

private:
    void write_result(const std::string& bytes, const char* what);
    void write_fault(const ShownText& line);
    void draw_progress(const std::string& text);
    void clear_progress();

    ShownText program_;
    size_t width_ = 0;  // of the progress line drawn; 0 for none
};

}  // namespace batch
