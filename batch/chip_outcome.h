// What the operation of this run did to its chip, for the line --log writes:
// the file it used, the counts it made, the cells as it left them, the first
// fault line. Each operation fills in what applies to it; the fault lines
// (output_lines.h and the batch terminal) note their first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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
    std::string message;  // the first fault line, without the program's name
};

// The outcome of this run's operation.
ChipOutcome& chip_outcome();
// A new chip: nothing known yet.
void reset_chip_outcome();
// A fault line written: kept when it is the first.
void note_fault_message(const std::string& text);

}  // namespace batch
