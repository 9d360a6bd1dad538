// The progress of a long operation as a line shows it:
// "fill 1024/2048 cells 50% 0:16 left". The batch operations report it
// (report.h) and their report draws it; the menu's fill draws the same text
// on its screen.
#pragma once

#include <cstdint>
#include <string>

namespace batch {

// At most this many cells pass between two drawings.
inline constexpr int PROGRESS_STEP = 64;

// The text for done of total cells, elapsed_us after the start: at most 36
// characters, so that a one-line report written over it hides it whole.
std::string progress_text(const std::string& operation, int done, int total, uint64_t elapsed_us);

}  // namespace batch
