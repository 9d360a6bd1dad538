#include "batch/progress_line.h"

#include <cstdio>

#include "seam/seam.h"

namespace batch {
namespace {
// The line now drawn on standard error, if any.
ProgressLine* drawn = nullptr;
}  // namespace

void clear_progress_line() {
    if (drawn != nullptr) drawn->finish();
}

void reset_progress_line() { drawn = nullptr; }

std::string progress_text(const std::string& operation, int done, int total, uint64_t elapsed_us) {
    char left[16] = "-:-- left";
    if (done > 0 && done <= total) {
        const uint64_t seconds = (elapsed_us * static_cast<uint64_t>(total - done) / static_cast<uint64_t>(done) + 500000) / 1000000;
        std::snprintf(left, sizeof left, "%llu:%02llu left", static_cast<unsigned long long>(seconds / 60 % 1000),
                      static_cast<unsigned long long>(seconds % 60));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.12s %d/%d cells %d%% %s", operation.c_str(), done, total,
                  total > 0 ? done * 100 / total : 100, left);
    return text;
}

ProgressLine::ProgressLine(const OperationSettings& settings, std::string operation, int total)
    : shown_(!settings.quiet && FILE_IS_TERMINAL(STANDARD_ERROR_HANDLE)),
      operation_(std::move(operation)),
      total_(total),
      start_us_(PLATFORM_NOW_US()) {}

void ProgressLine::update(int done) {
    if (!shown_ || done - drawn_at_ < PROGRESS_STEP) return;
    drawn_at_ = done;
    draw(progress_text(operation_, done, total_, PLATFORM_NOW_US() - start_us_));
}

void ProgressLine::draw(const std::string& text) {
    // Rewritten in place: back to the line's start, blanks over a longer
    // previous text, no escape sequences.
    std::string line = "\r" + text;
    if (text.size() < width_) line += std::string(width_ - text.size(), ' ') + "\r" + text;
    width_ = text.size();
    drawn = this;
    FILE_WRITE(STANDARD_ERROR_HANDLE, line.data(), static_cast<uint32_t>(line.size()));
}

void ProgressLine::finish() {
    if (!shown_ || width_ == 0) return;
    // Two columns more: a Ctrl-C typed meanwhile is echoed by the terminal as
    // "^C" after the text, and would stay beside the program's own "^C".
    const std::string blank = "\r" + std::string(width_ + 2, ' ') + "\r";
    FILE_WRITE(STANDARD_ERROR_HANDLE, blank.data(), static_cast<uint32_t>(blank.size()));
    width_ = 0;
    if (drawn == this) drawn = nullptr;
}

}  // namespace batch
