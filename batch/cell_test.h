// --cell-test: March C- over all 2048 cells with the four data backgrounds
// (batch/march_test.h), each faulty cell named with its class, and the chip
// put back as it was at the end.
//
// It reads every cell first (what it puts back), writes every cell 20
// times, reads each 20 times, and writes back every cell that does not hold
// its old value then, each read back. Where a coupled bit's aggressor is a
// cell of its own, it is looked for with one write a cell, nearest first.
// Lines: "1A3 bit 1: stuck at 0", "0A0 bit 3: cannot rise", "3F0 bit 2:
// coupled to 3F1 bit 2", "200 and 600: one cell"; then "N of 2048 cells
// faulty" (status 3) or "all 2048 cells pass March C- with 4 backgrounds"
// (status 0); then the put-back's line. The break key and the ending signals
// stop it; the chip is put back before it ends with their status.
#pragma once

#include <cstdint>
#include <string>

#include "batch/march_test.h"
#include "batch/operation_settings.h"
#include "hardware/earom_cells.h"

namespace batch {

inline constexpr int CELL_TEST_WRITES_PER_CELL = 20;

// The whole run's time from the pauses' floor of the cell routines: the
// mode word, the read before, the test's writes and reads, and every cell
// written back.
constexpr uint64_t cell_test_floor_us() {
    constexpr uint64_t cells = EAROM_CELLS;
    return 1'000 + cells * READ_EAROM_FLOOR_US +
           cells * march::BACKGROUND_COUNT *
               (march::WRITES_PER_CELL * WRITE_EAROM_FLOOR_US + march::READS_PER_CELL * READ_EAROM_FLOOR_US) +
           cells * (WRITE_EAROM_FLOOR_US + READ_EAROM_FLOOR_US);
}

// "writes every cell 20 times (40960 writes, about 11 min 38 s); the chip is put
// back afterwards": what the run costs, stated before its first write.
std::string cell_test_cost();

int cell_test(const OperationSettings& settings);

}  // namespace batch
