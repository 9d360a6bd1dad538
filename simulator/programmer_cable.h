// The cable from the PC's first printer port to the programmer board, and the
// board's own pull resistors.
//
//   PC printer port                        programmer board
//
//   data    378h  D0-D7 <=================> 8255 D0-D7
//   control 37Ah  bit 0 STROBE     --[>o]--> 8255 /WR   1 = write strobe asserted
//                 bit 1 AUTO FEED  --[>o]--> 8255 /RD   1 = read strobe asserted
//                 bit 2 INIT       --------> 8255 A0
//                 bit 3 SELECT IN  --[>o]--> 8255 A1
//                 bit 5            (no pin: turns the PC's data lines around
//                                   on a bidirectional port)
//   status  379h  bit 7 BUSY      <--[o<]--  chip ready/busy   1 = ready (BUSY low)
//                 bits 0-6        <--------  not connected: read 1 (inputs pulled up)
//
//   [>o] marks an inversion in the port hardware. Select codes 8, 12, 0 and 4
//   thus give A1 A0 = 00, 01, 10, 11: port A, port B, port C, control register.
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

#include "seam/seam.h"
#include "simulator/i8255.h"

namespace simulator {

enum class BoardSignal { WRITE_STROBE, READ_STROBE, REGISTER_SELECT_A0, REGISTER_SELECT_A1, CHIP_BUSY };

struct CableLine {
    const char* printer_signal;
    uint16_t register_address;
    uint8_t bit;
    bool inverted;      // by the port hardware, between the register bit and the pin
    bool active_low;    // the board signal acts when its pin is low
    BoardSignal board_signal;
};

inline constexpr CableLine CABLE[] = {
    {"STROBE", PRINTER_CONTROL_REGISTER, 0, true, true, BoardSignal::WRITE_STROBE},
    {"AUTO FEED", PRINTER_CONTROL_REGISTER, 1, true, true, BoardSignal::READ_STROBE},
    {"INIT", PRINTER_CONTROL_REGISTER, 2, false, false, BoardSignal::REGISTER_SELECT_A0},
    {"SELECT IN", PRINTER_CONTROL_REGISTER, 3, true, false, BoardSignal::REGISTER_SELECT_A1},
    {"BUSY", PRINTER_STATUS_REGISTER, 7, true, false, BoardSignal::CHIP_BUSY},
};

constexpr const CableLine& cable_line(BoardSignal signal) {
    for (const CableLine& line : CABLE) {
        if (line.board_signal == signal) return line;
    }
    return CABLE[0];  // every signal is in the table
}

// Whether the board signal acts, for this value of its printer register.
constexpr bool signal_active(BoardSignal signal, uint8_t register_value) {
    const CableLine& line = cable_line(signal);
    const bool pin_high = (((register_value >> line.bit) & 1) != 0) != line.inverted;
    return pin_high != line.active_low;
}

// The 8255's bus inputs for a value written to the control register (bits 4-7
// are not wired).
constexpr BusControl decode_control_register(uint8_t control) {
    const int a0 = signal_active(BoardSignal::REGISTER_SELECT_A0, control) ? 1 : 0;
    const int a1 = signal_active(BoardSignal::REGISTER_SELECT_A1, control) ? 1 : 0;
    return {signal_active(BoardSignal::WRITE_STROBE, control), signal_active(BoardSignal::READ_STROBE, control),
            static_cast<Register8255>(a1 * 2 + a0)};
}

// The status register as the PC reads it.
constexpr uint8_t status_register(bool chip_ready) {
    const CableLine& busy = cable_line(BoardSignal::CHIP_BUSY);
    const bool pin_high = !chip_ready;
    const uint8_t bit_value = (pin_high != busy.inverted) ? 1 : 0;
    const uint8_t pulled_up = static_cast<uint8_t>(0xFF & ~(1u << busy.bit));
    return static_cast<uint8_t>(pulled_up | (bit_value << busy.bit));
}

static_assert(decode_control_register(8).selected == Register8255::PORT_A);
static_assert(decode_control_register(12).selected == Register8255::PORT_B);
static_assert(decode_control_register(0).selected == Register8255::PORT_C);
static_assert(decode_control_register(4).selected == Register8255::CONTROL);
static_assert(decode_control_register(5).write_strobe && !decode_control_register(4).write_strobe);
static_assert(decode_control_register(0x0A).read_strobe && !decode_control_register(8).read_strobe);
static_assert(status_register(true) == 0xFF && status_register(false) == 0x7F);

}  // namespace simulator
