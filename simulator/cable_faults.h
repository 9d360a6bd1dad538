// Faults that a test can give the simulated cable and board: the electrical
// faults that make a programmer on a printer port fail before any chip does.
#pragma once

#include <cstdint>

namespace simulator {

// The PC's own printer port, at the PC end of the cable.
enum class PcPortKind {
    // PS/2-type (what every port of today offers): control bit 5 turns the data
    // lines around; in the forward direction a read returns the PC's own latch.
    BIDIRECTIONAL,
    // The first PC's adapter: bit 5 does nothing; its drivers hold a 1 only
    // weakly, so a read returns its latch AND the lines that the 8255 pulls low.
    ORIGINAL,
};

enum class SelectLine { NONE, INIT_A0, SELECT_IN_A1 };

struct CableFaults {
    // The cable is not plugged into the board: nothing reaches the 8255, the
    // data lines float high, and the unconnected BUSY input reads busy.
    bool unplugged = false;
    // The board has no power: the 8255 takes nothing, and its unpowered inputs
    // clamp every data line low.
    bool unpowered = false;
    // A data line of the cable held at 0 or at 1 (bit masks of D0-D7).
    uint8_t data_stuck_at_zero = 0;
    uint8_t data_stuck_at_one = 0;
    // Two data lines shorted together (a mask of two bits): each reads the AND
    // of both, the one driven low wins.
    uint8_t data_shorted = 0;
    // A register select line that does not reach the 8255: its input floats high.
    SelectLine select_open = SelectLine::NONE;
    // The ready line reads busy whatever the chip does.
    bool ready_stuck_busy = false;
};

// The level on the cable's data lines given what is driven onto them.
constexpr uint8_t data_lines_with_faults(const CableFaults& faults, uint8_t level) {
    if (faults.data_shorted != 0) {
        const bool any_low = (level & faults.data_shorted) != faults.data_shorted;
        if (any_low) level = static_cast<uint8_t>(level & ~faults.data_shorted);
    }
    return static_cast<uint8_t>((level & ~faults.data_stuck_at_zero) | faults.data_stuck_at_one);
}

}  // namespace simulator
