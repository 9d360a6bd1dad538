// Faults that a test can give the board between the 8255's ports and the
// chip's socket: a trace of the socket held at one level, broken, or shorted
// to another. Unlike the cable's faults (cable_faults.h), the PC reaches the
// 8255 unharmed, and an output port reads back its own latch whatever its pin
// does: only the chip's answers show these.
//
//   address lines A0-A10  8255 PB0-PB7, PC0-PC2  ->  socket   (driven by the 8255 only)
//   data lines    D0-D7   8255 PA0-PA7          <->  socket   (driven by either end)
//
// An open line leaves the input at its far end unconnected. The board's pull
// resistors decide what that input sees, as they do for a line that nothing
// drives (cable_decoding.h): the chip's address input is pulled down and reads
// 0, so an open address line acts as one stuck at 0; an open data line is
// pulled up at both ends, so the chip stores 1 and the 8255 reads 1 on it.
// Two shorted lines carry one level, the one driven low winning (as the
// cable's shorted data lines do).
#pragma once

#include <cstdint>
#include <vector>

namespace simulator {

struct SocketFaults {
    // Bit masks of A0-A10.
    uint16_t address_stuck_at_zero = 0;
    uint16_t address_stuck_at_one = 0;
    uint16_t address_open = 0;
    // Bit masks of D0-D7.
    uint8_t data_stuck_at_zero = 0;
    uint8_t data_stuck_at_one = 0;
    uint8_t data_open = 0;
    // Each short: a mask of the two lines it joins (shorts that share a line
    // join all their lines).
    std::vector<uint16_t> address_shorts;
    std::vector<uint8_t> data_shorts;
};

// The lines of level joined by shorts, each carrying the AND of its group.
template <typename Mask>
constexpr Mask joined_by_shorts(const std::vector<Mask>& shorts, Mask level) {
    // Repeated until nothing changes, so that chained shorts (A3:A4, A4:A5)
    // act as one group.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Mask group : shorts) {
            if ((level & group) == group || (level & group) == 0) continue;
            level = static_cast<Mask>(level & ~group);
            changed = true;
        }
    }
    return level;
}

// The address the chip's pins see when the 8255 drives address.
constexpr int socket_address(const SocketFaults& faults, int address) {
    uint16_t lines = joined_by_shorts(faults.address_shorts, static_cast<uint16_t>(address));
    lines = static_cast<uint16_t>(lines & ~(faults.address_stuck_at_zero | faults.address_open));
    return (lines | faults.address_stuck_at_one) & 0x7FF;
}

// The level of the data lines where both ends meet, given what the 8255 and
// the chip drive (a line driven by neither is pulled up; the one driven low
// wins). The open lines are left out: each end of them reads 1.
constexpr uint8_t socket_data_level(const SocketFaults& faults, uint8_t driven) {
    const uint8_t level = joined_by_shorts(faults.data_shorts, driven);
    return static_cast<uint8_t>((level & ~faults.data_stuck_at_zero) | faults.data_stuck_at_one | faults.data_open);
}

}  // namespace simulator
