// The stability check: every cell read many times, nothing written. A worn
// cell whose charge sits between 0 and 1 reads differently from one read to
// the next; one that leaks reads differently later. Each cell is held on the
// chip (as the examine screen holds it) and read in a burst of read cycles,
// in two passes over the chip: the first half of the reads (rounded up),
// then the rest, so that a bit that flickers and a cell that changes between
// the passes both show.
//
//   1A3: read 5A 61 times, 58 3 times; unstable bits 1
//   1 of 2048 cells unstable over 64 reads each          (status 3)
//   all 2048 cells read the same 64 times each           (status 0)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/operation_settings.h"

namespace batch {

inline constexpr int LEAST_STABILITY_READS = 2;
inline constexpr int MOST_STABILITY_READS = 10000;
inline constexpr int DEFAULT_STABILITY_READS = 64;

// How often a cell read each value, with one entry per value read.
struct ValueCount {
    uint8_t value;
    int count;
};

// The line for a cell that did not read the same every time (two values or
// more); the values by count, highest first, ties by the lower value first,
// at most four of them, then "...".
std::string unstable_cell_line(int address, std::vector<ValueCount> counts);
// Its first part, the values in the order given: "1A3: read 5A 61 times, 58 3 times".
std::string read_values_text(int address, const std::vector<ValueCount>& ordered);
// The bits set, low to high: "0,3".
std::string bit_list(uint8_t bits);

// reads from LEAST_STABILITY_READS to MOST_STABILITY_READS.
int stability_check(const OperationSettings& settings, int reads);

}  // namespace batch
