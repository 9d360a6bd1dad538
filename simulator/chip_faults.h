// Faults that a test can give the simulated chip.
#pragma once

#include <cstdint>

#include "seam/chip_geometry.h"

namespace simulator {

// How long the chip stays busy after the end of a write pulse. EEPROMs of this
// size take a few milliseconds for their internal write cycle.
inline constexpr uint32_t EAROM_WRITE_TIME_US = 5000;

struct ChipFaults {
    // Per cell: bits that always read 0, and bits that always read 1, whatever
    // the cell holds.
    uint8_t stuck_at_zero[EAROM_CELLS] = {};
    uint8_t stuck_at_one[EAROM_CELLS] = {};
    // Per cell and bit: the share of reads, in percent (0 to 100), in which
    // that bit reads the wrong way; a worn cell whose charge sits between 0
    // and 1. Stuck bits win over it.
    uint8_t flaky_percent[EAROM_CELLS][8] = {};
    // Per cell: bits that read as stored during the first pass over the chip,
    // and the wrong way once a read has gone back to a lower address (charge
    // that leaks away while the chip is read).
    uint8_t fading[EAROM_CELLS] = {};
    // The ready/busy output stays busy for ever.
    bool never_ready = false;
    // A slow chip has a longer write time.
    uint32_t write_time_us = EAROM_WRITE_TIME_US;
    // An empty socket: nothing drives the data lines, nothing is stored, and the
    // board's ready line reads ready.
    bool socket_empty = false;
};

}  // namespace simulator
