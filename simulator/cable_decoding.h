// The cable of seam/programmer_cable.h as the board sees it: the 8255's bus
// inputs for a value of the control register, and the status register that
// the chip's ready line gives the PC.
//
// On the board, lines that the 8255 leaves undriven settle as follows: the data
// lines D0-D7 of the socket (port A) are pulled up, so nothing driving them
// reads FFh; the address lines, the read enable and the write pulse (ports B and
// C) are pulled down, so the chip sees no address, no read and no write while
// the 8255 is still in its reset state with every port an input. The chip's
// ready/busy output only ever pulls BUSY high (busy); with no chip in the
// socket, the line reads ready.
#pragma once

#include <cstdint>

#include "seam/programmer_cable.h"
#include "simulator/i8255.h"

namespace simulator {

// The 8255's bus inputs for a value written to the control register (bits 4-7
// are not wired).
constexpr BusControl decode_control_register(uint8_t control) {
    return {LINE_ACTIVE(WRITE_STROBE_LINE, control), LINE_ACTIVE(READ_STROBE_LINE, control),
            static_cast<Register8255>(SELECTED_REGISTER(control))};
}

// The status register as the PC reads it: the ready line's pin high while the
// chip is busy, the inputs that are not connected pulled up.
constexpr uint8_t status_register(bool chip_ready) {
    const bool pin_high = !chip_ready;
    const bool bit_set = pin_high != READY_LINE.inverted;
    const uint8_t pulled_up = static_cast<uint8_t>(0xFF & ~LINE_MASK(READY_LINE));
    return static_cast<uint8_t>(pulled_up | (bit_set ? LINE_MASK(READY_LINE) : 0));
}

}  // namespace simulator
