// The progress of a long operation: "fill 1024/2048 cells 50% 0:16 left".
//
// The batch operations draw it on standard error, rewritten in place, only
// when standard error is a terminal and --quiet is not given (never on
// standard output, which holds only results); the menu's fill draws the same
// text on its screen.
#pragma once

#include <cstdint>
#include <string>

#include "batch/operation_settings.h"

namespace batch {

// At most this many cells pass between two drawings.
inline constexpr int PROGRESS_STEP = 64;

// The text for done of total cells, elapsed_us after the start: at most 36
// characters, so that a one-line report written over it hides it whole.
std::string progress_text(const std::string& operation, int done, int total, uint64_t elapsed_us);

// Removes the progress line now on standard error, if any: every other line
// written there calls it first.
void clear_progress_line();

// As at the start of a run: no line drawn (one of an earlier run is forgotten).
void reset_progress_line();

class ProgressLine {
public:
    ProgressLine(const OperationSettings& settings, std::string operation, int total);
    // Removes the line (a fault line after it then starts at the left).
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws the line when PROGRESS_STEP cells have passed since the last drawing.
    void update(int done);
    void finish();

private:
    void draw(const std::string& text);

    bool shown_;
    std::string operation_;
    int total_;
    int drawn_at_ = -PROGRESS_STEP;
    uint64_t start_us_;
    size_t width_ = 0;
};

}  // namespace batch
