// What the operation of a run did to its chip, as its events tell it, for
// the line --log writes: the file it used, the counts it made, the cells as
// it left them, the first fault line. Each operation reports what applies to
// it (report.h); a run folds its chip's events into one of these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "batch/report.h"
#include "image/chip_image.h"

namespace batch {

struct ChipOutcome {
    std::string file;                     // the load file or the file written; empty for none
    std::optional<std::string> file_sha1;  // of the file's bytes
    // Every cell after the operation; unset where the operation did not end
    // or did not learn them all.
    std::optional<std::array<uint8_t, EAROM_CELLS>> cells;
    std::optional<int> cells_written;
    std::optional<int> cells_differing;
    std::optional<int> unstable_cells;
    bool dry_run = false;
    std::string message;  // the first fault line, without the program's name
    std::optional<ChipEnd> end;  // once the operation has ended

    // Takes what the event tells of the chip; nothing once the operation has ended.
    void take(const Event& event);
};

}  // namespace batch
