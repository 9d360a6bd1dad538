#include "batch/report_lines.h"

#include <algorithm>

#include "batch/progress_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

int write_text(int handle, const std::string& text) {
    return FILE_WRITE(handle, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

void LinesReport::take(const Event& event) {
    if (const auto* line = std::get_if<ResultLine>(&event)) {
        write_result(line->text.text() + "\n", "the result");
    } else if (const auto* text = std::get_if<ResultText>(&event)) {
        write_result(text->bytes, text->what.c_str());
    } else if (const auto* fault = std::get_if<FaultLine>(&event)) {
        write_fault(fault->own_line ? program_ + ": " + fault->text : fault->text);
    } else if (const auto* note = std::get_if<NoteLine>(&event)) {
        write_fault(program_ + ": note: " + note->text);
    } else if (const auto* progress = std::get_if<Progress>(&event)) {
        if (width_ > 0 || FILE_IS_TERMINAL(STANDARD_ERROR_HANDLE)) {
            draw_progress(progress_text(progress->operation, progress->done, progress->total, progress->elapsed_us));
        }
    } else if (std::holds_alternative<ProgressEnd>(event)) {
        clear_progress();
    }
}

void LinesReport::write_result(const std::string& bytes, const char* what) {
    if (lost_result_ != 0) return;
    clear_progress();
    const int error = write_text(STANDARD_OUTPUT_HANDLE, bytes);
    if (error == 0) return;
    lost_result_ = error;
    // Through the installed report, which notes it as the run's fault.
    report_fault(ShownText("cannot write ") + what + " to standard output: " + ERROR_NUMBER_TEXT(error));
    if (ends_run_) END_PROGRAM(FAULT_STATUS);
}

void LinesReport::write_fault(const ShownText& line) {
    clear_progress();
    // A failure here cannot be reported.
    write_text(STANDARD_ERROR_HANDLE, line.text() + "\n");
}

void LinesReport::draw_progress(const std::string& whole) {
    // One column short of the window's width: a line that wrapped would
    // leave its first row behind at each drawing (and one that fills the
    // last column leaves the cursor waiting to wrap on some terminals).
    const int columns = FILE_TERMINAL_COLUMNS(STANDARD_ERROR_HANDLE);
    const std::string text = columns > 1 ? whole.substr(0, static_cast<size_t>(columns - 1)) : whole;
    // Back to the line's start, blanks over a longer previous text.
    std::string line = "\r" + text;
    if (text.size() < width_) line += std::string(width_ - text.size(), ' ') + "\r" + text;
    width_ = text.size();
    write_text(STANDARD_ERROR_HANDLE, line);
}

void LinesReport::clear_progress() {
    if (width_ == 0) return;
    // Two columns more: a Ctrl-C typed meanwhile is echoed by the terminal as
    // "^C" after the text, and would stay beside the program's own "^C";
    // never past the window's last column but one, where the blanks would wrap.
    size_t blanks = width_ + 2;
    const int columns = FILE_TERMINAL_COLUMNS(STANDARD_ERROR_HANDLE);
    if (columns > 1) blanks = std::min(blanks, static_cast<size_t>(columns - 1));
    write_text(STANDARD_ERROR_HANDLE, "\r" + std::string(blanks, ' ') + "\r");
    width_ = 0;
}

}  // namespace batch
