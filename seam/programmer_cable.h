// The cable from the PC's printer port to the programmer board, as data: the
// port's registers, each line with its register bit, its inversion in the
// port hardware and its DB-25 pin, and what it drives on the board. The 8255
// bridge and the cable check above the seam, the port backends and the
// simulated board below it all read the cable from here.
//
//   PC printer port                             programmer board
//
//   data    base+0  D0-D7 (pins 2-9) <=========> 8255 D0-D7
//   control base+2  bit 0 STROBE    (pin 1)  --[>o]--> 8255 /WR   1 = write strobe asserted
//                   bit 1 AUTO FEED (pin 14) --[>o]--> 8255 /RD   1 = read strobe asserted
//                   bit 2 INIT      (pin 16) --------> 8255 A0
//                   bit 3 SELECT IN (pin 17) --[>o]--> 8255 A1
//                   bit 5 (no pin) 1 releases the PC's data-line drivers on a
//                         bidirectional port; the first PC's port ignores it
//                   bits 4, 6, 7: not used, written as 0
//   status  base+1  bit 7 BUSY      (pin 11) <--[o<]-- chip ready/busy  1 = ready (BUSY low)
//                   bits 0-6: not connected, read 1 (inputs pulled up)
//
//   [>o] marks an inversion in the port hardware: the pin is the opposite of
//   the register bit.
//
//   8255 port A 0-7  chip D0-D7      port C 0-2  chip A8-A10
//   8255 port B 0-7  chip A0-A7      port C 5    read enable (1 = the chip drives D0-D7)
//                                    port C 6    write pulse (1 = write)
//                                    port C 3, 4, 7: not used, written as 0
#pragma once

#include <cstdint>

#include "seam/chip_geometry.h"

// ---- the printer port's registers ----
// The first printer port's base: the program addresses its registers there,
// and a backend moves them to the port it opened.
inline constexpr uint16_t FIRST_PRINTER_PORT_BASE = 0x378;
inline constexpr uint16_t DATA_REGISTER_OFFSET = 0;
inline constexpr uint16_t STATUS_REGISTER_OFFSET = 1;
inline constexpr uint16_t CONTROL_REGISTER_OFFSET = 2;
inline constexpr uint16_t PRINTER_REGISTER_COUNT = 3;

inline constexpr uint16_t PRINTER_DATA_REGISTER = FIRST_PRINTER_PORT_BASE + DATA_REGISTER_OFFSET;
inline constexpr uint16_t PRINTER_STATUS_REGISTER = FIRST_PRINTER_PORT_BASE + STATUS_REGISTER_OFFSET;
inline constexpr uint16_t PRINTER_CONTROL_REGISTER = FIRST_PRINTER_PORT_BASE + CONTROL_REGISTER_OFFSET;

// ---- the lines ----
struct CABLE_LINE {
    const char* name;           // the printer port's name for the line
    uint16_t register_address;  // the register that holds its bit
    uint8_t bit;
    bool inverted;              // by the port hardware, between the register bit and the pin
    uint8_t pin;                // on the DB-25 connector
    const char* board_signal;   // what it drives on the board, or what drives it
    bool active_low;            // the board signal acts while its pin is low
};

inline constexpr CABLE_LINE WRITE_STROBE_LINE = {
    "STROBE", PRINTER_CONTROL_REGISTER, 0, true, 1, "the 8255's write input", true};
inline constexpr CABLE_LINE READ_STROBE_LINE = {
    "AUTO FEED", PRINTER_CONTROL_REGISTER, 1, true, 14, "the 8255's read input", true};
inline constexpr CABLE_LINE SELECT_A0_LINE = {
    "INIT", PRINTER_CONTROL_REGISTER, 2, false, 16, "the 8255's A0", false};
inline constexpr CABLE_LINE SELECT_A1_LINE = {
    "SELECT IN", PRINTER_CONTROL_REGISTER, 3, true, 17, "the 8255's A1", false};
// Driven high by the chip while a write cycle runs.
inline constexpr CABLE_LINE READY_LINE = {
    "BUSY", PRINTER_STATUS_REGISTER, 7, true, 11, "the chip's ready/busy output", false};

// D0-D7 on pins 2 to 9, not inverted.
inline constexpr uint8_t DATA_LINE_PINS[8] = {2, 3, 4, 5, 6, 7, 8, 9};

constexpr uint8_t LINE_MASK(const CABLE_LINE& line) { return static_cast<uint8_t>(1u << line.bit); }

// Whether the line's board signal acts, for this value of its register.
constexpr bool LINE_ACTIVE(const CABLE_LINE& line, uint8_t register_value) {
    const bool pin_high = ((register_value & LINE_MASK(line)) != 0) != line.inverted;
    return pin_high != line.active_low;
}

// ---- the control register's values ----
// Control bit 5: the direction of the data lines (no pin).
inline constexpr uint8_t DATA_LINES_RELEASED = 0x20;

// What a control value adds to a select code to assert a strobe (both strobes
// are released in a select code).
inline constexpr uint8_t WRITE_STROBE = LINE_MASK(WRITE_STROBE_LINE);
inline constexpr uint8_t READ_STROBE = LINE_MASK(READ_STROBE_LINE);

// The control values that select each 8255 register with both strobes released.
inline constexpr uint8_t SELECT_PORT_A = 8;         // A1 A0 = 00
inline constexpr uint8_t SELECT_PORT_B = 12;        // 01
inline constexpr uint8_t SELECT_PORT_C = 0;         // 10
inline constexpr uint8_t SELECT_CONTROL_WORD = 4;   // 11

// The register that a control value selects, as A1 A0 (0 port A to 3 control).
constexpr int SELECTED_REGISTER(uint8_t control) {
    return (LINE_ACTIVE(SELECT_A1_LINE, control) ? 2 : 0) + (LINE_ACTIVE(SELECT_A0_LINE, control) ? 1 : 0);
}

static_assert(SELECTED_REGISTER(SELECT_PORT_A) == 0 && SELECTED_REGISTER(SELECT_PORT_B) == 1 &&
                  SELECTED_REGISTER(SELECT_PORT_C) == 2 && SELECTED_REGISTER(SELECT_CONTROL_WORD) == 3,
              "each select code selects its register through A1 and A0");
static_assert(LINE_ACTIVE(WRITE_STROBE_LINE, WRITE_STROBE) && LINE_ACTIVE(READ_STROBE_LINE, READ_STROBE),
              "the strobe bits assert the strobes");
static_assert(!LINE_ACTIVE(WRITE_STROBE_LINE, SELECT_PORT_B) && !LINE_ACTIVE(READ_STROBE_LINE, SELECT_PORT_B),
              "a select code leaves both strobes released");
static_assert((DATA_LINES_RELEASED & (WRITE_STROBE | READ_STROBE | SELECT_PORT_B)) == 0,
              "the direction bit is none of the cable's lines");

// ---- the status register ----
// The status bit that reads 1 while the chip is ready (BUSY low).
inline constexpr uint8_t STATUS_CHIP_READY = LINE_MASK(READY_LINE);
static_assert(LINE_ACTIVE(READY_LINE, 0) && !LINE_ACTIVE(READY_LINE, STATUS_CHIP_READY),
              "the chip is busy while the ready bit reads 0");

// ---- the chip socket on the 8255's port C ----
inline constexpr uint8_t PORT_C_HIGH_ADDRESS = 0x07;  // A8-A10 on bits 0-2
// Port B's eight lines and port C's low ones carry every address line.
static_assert(8 + __builtin_popcount(PORT_C_HIGH_ADDRESS) == EAROM_ADDRESS_LINES);
inline constexpr uint8_t PORT_C_READ_ENABLE_BIT = 5;
inline constexpr uint8_t PORT_C_WRITE_PULSE_BIT = 6;
