// Faults that a test can give the simulated chip.
#pragma once

#include <cstdint>

namespace simulator {

inline constexpr int EAROM_CELLS = 2048;
// How long the chip stays busy after the end of a write pulse. EEPROMs of this
// size take a few milliseconds for their internal write cycle.
inline constexpr uint32_t EAROM_WRITE_TIME_US = 5000;

struct ChipFaults {
    // Per cell: bits that always read 0, and bits that always read 1, whatever
    // the cell holds.
    uint8_t stuck_at_zero[EAROM_CELLS] = {};
    uint8_t stuck_at_one[EAROM_CELLS] = {};
    // The ready/busy output stays busy for ever.
    bool never_ready = false;
    // A slow chip has a longer write time.
    uint32_t write_time_us = EAROM_WRITE_TIME_US;
    // An empty socket: nothing drives the data lines, nothing is stored, and the
    // board's ready line reads ready.
    bool socket_empty = false;
};

}  // namespace simulator
