// Faults that a test can give the simulated chip.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/chip_geometry.h"

namespace simulator {

// How long the chip stays busy after the end of a write pulse. EEPROMs of this
// size take a few milliseconds for their internal write cycle.
inline constexpr uint32_t EAROM_WRITE_TIME_US = 5000;

// Each per-cell fault belongs to the cell's storage, whichever address reaches it.
struct ChipFaults {
    // Per cell: bits that always read 0, and bits that always read 1, whatever
    // the cell holds.
    uint8_t stuck_at_zero[EAROM_CELLS] = {};
    uint8_t stuck_at_one[EAROM_CELLS] = {};
    // Per cell and bit: the share of reads, in percent (0 to 100), in which
    // that bit reads the wrong way; a worn cell whose charge sits between 0
    // and 1. Stuck bits win over it.
    uint8_t flaky_percent[EAROM_CELLS][8] = {};
    // Per cell: bits that read as stored during the first passes over the
    // chip, and the wrong way once reads have gone back to a lower address
    // that many times (charge that leaks away while the chip is read); per
    // cell and bit, the passes it holds (1 or more; 0 where it does not fade).
    uint8_t fading[EAROM_CELLS] = {};
    uint8_t fading_passes[EAROM_CELLS][8] = {};
    // Per cell: bits that a write cannot take from 0 to 1 (cannot rise), and
    // bits it cannot take from 1 to 0 (cannot fall); the bit keeps its level.
    uint8_t cannot_rise[EAROM_CELLS] = {};
    uint8_t cannot_fall[EAROM_CELLS] = {};
    // A write that changes the aggressor's bit inverts the victim's bit (the
    // victim may be another bit of the same cell).
    struct Coupling {
        int aggressor;
        int aggressor_bit;
        int victim;
        int victim_bit;
    };
    std::vector<Coupling> couplings;
    // A faulty address decoder: address reaches cell's storage instead of its
    // own (which no address reaches then).
    struct SharedCell {
        int address;
        int cell;
    };
    std::vector<SharedCell> shared_cells;
    // The ready/busy output stays busy for ever.
    bool never_ready = false;
    // A slow chip has a longer write time.
    uint32_t write_time_us = EAROM_WRITE_TIME_US;
    // An empty socket: nothing drives the data lines, nothing is stored, and the
    // board's ready line reads ready.
    bool socket_empty = false;
};

}  // namespace simulator
