/*
 * Formats one progress line, with an estimate of the time left, as plain text.
 */
#include "batch/progress_text.h"

#include <cstdio>

namespace batch {

std::string progress_text(const std::string& operation, int done, int total, uint64_t elapsed_us) {
    char left[16] = "-:-- left";
    if (done > 0 && done <= total) {
        // Assumes the remaining cells take as long per cell as the finished ones, rounded to the
        // nearest second: 1024 of 2048 cells after 16000000 us give "0:16 left".
        const uint64_t seconds = (elapsed_us * static_cast<uint64_t>(total - done) / static_cast<uint64_t>(done) + 500000) / 1000000;
        std::snprintf(left, sizeof left, "%llu:%02llu left", static_cast<unsigned long long>(seconds / 60 % 1000),
                      static_cast<unsigned long long>(seconds % 60));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.12s %d/%d cells %d%% %s", operation.c_str(), done, total,
                  total > 0 ? done * 100 / total : 100, left);
    return text;
}

}  // namespace batch
