// The cable from the PC's printer port to the programmer board, as data: the
// port's registers, each line with its register bit, its inversion in the
// port hardware, its DB-25 pin, what it drives on the board and the 8255's
// pin it reaches; then the 8255's port pins and the chip socket's lines on
// them. The 8255 bridge, the cable check and the line test above the seam,
// the port backends and the simulated board below it all read the cable from
// here, and every message about a line names its pins from here.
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
//
//   The 8255 (DIP-40) seen from above, as a multimeter finds it:
//
//                  +--u--+
//           PA3  1 |     | 40 PA4
//           PA2  2 |     | 39 PA5
//           PA1  3 |     | 38 PA6
//           PA0  4 |     | 37 PA7
//           /RD  5 |     | 36 /WR
//           /CS  6 |     | 35 RESET
//           GND  7 |     | 34 D0
//            A1  8 |     | 33 D1
//            A0  9 |     | 32 D2
//           PC7 10 |     | 31 D3
//           PC6 11 |     | 30 D4
//           PC5 12 |     | 29 D5
//           PC4 13 |     | 28 D6
//           PC0 14 |     | 27 D7
//           PC1 15 |     | 26 VCC
//           PC2 16 |     | 25 PB7
//           PC3 17 |     | 24 PB6
//           PB0 18 |     | 23 PB5
//           PB1 19 |     | 22 PB4
//           PB2 20 |     | 21 PB3
//                  +-----+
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
    uint8_t board_pin;          // the 8255's pin it reaches; 0: none of the 8255's
};

inline constexpr CABLE_LINE WRITE_STROBE_LINE = {
    "STROBE", PRINTER_CONTROL_REGISTER, 0, true, 1, "the 8255's write input", true, 36};
inline constexpr CABLE_LINE READ_STROBE_LINE = {
    "AUTO FEED", PRINTER_CONTROL_REGISTER, 1, true, 14, "the 8255's read input", true, 5};
inline constexpr CABLE_LINE SELECT_A0_LINE = {
    "INIT", PRINTER_CONTROL_REGISTER, 2, false, 16, "the 8255's A0", false, 9};
inline constexpr CABLE_LINE SELECT_A1_LINE = {
    "SELECT IN", PRINTER_CONTROL_REGISTER, 3, true, 17, "the 8255's A1", false, 8};
// Driven high by the chip while a write cycle runs.
inline constexpr CABLE_LINE READY_LINE = {
    "BUSY", PRINTER_STATUS_REGISTER, 7, true, 11, "the chip's ready/busy output", false, 0};

// D0-D7 on pins 2 to 9, not inverted, to the 8255's D0-D7 on its pins 34 down to 27.
inline constexpr uint8_t DATA_LINE_PINS[8] = {2, 3, 4, 5, 6, 7, 8, 9};
inline constexpr uint8_t PPI_DATA_BUS_PINS[8] = {34, 33, 32, 31, 30, 29, 28, 27};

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

// ---- the 8255's ports and the chip's socket ----
// The 8255's pin of each bit of its ports (DIP-40).
inline constexpr uint8_t PORT_A_PINS[8] = {4, 3, 2, 1, 40, 39, 38, 37};
inline constexpr uint8_t PORT_B_PINS[8] = {18, 19, 20, 21, 22, 23, 24, 25};
inline constexpr uint8_t PORT_C_PINS[8] = {14, 15, 16, 17, 13, 12, 11, 10};

// A line of the chip's socket, by the 8255's port bit that drives it: the
// board's traces between those pins are what --line-test checks.
struct SOCKET_LINE {
    char name[4];  // the chip's name for it: "A10", "D2"
    char port;     // the 8255's port: 'A', 'B' or 'C'
    uint8_t bit;
    uint8_t pin;   // the 8255's pin
};

inline constexpr int SOCKET_ADDRESS_LINE_COUNT = EAROM_ADDRESS_LINES;
inline constexpr int SOCKET_DATA_LINE_COUNT = EAROM_DATA_LINES;

inline constexpr SOCKET_LINE SOCKET_ADDRESS_LINES[SOCKET_ADDRESS_LINE_COUNT] = {
    {"A0", 'B', 0, PORT_B_PINS[0]}, {"A1", 'B', 1, PORT_B_PINS[1]}, {"A2", 'B', 2, PORT_B_PINS[2]},
    {"A3", 'B', 3, PORT_B_PINS[3]}, {"A4", 'B', 4, PORT_B_PINS[4]}, {"A5", 'B', 5, PORT_B_PINS[5]},
    {"A6", 'B', 6, PORT_B_PINS[6]}, {"A7", 'B', 7, PORT_B_PINS[7]}, {"A8", 'C', 0, PORT_C_PINS[0]},
    {"A9", 'C', 1, PORT_C_PINS[1]}, {"A10", 'C', 2, PORT_C_PINS[2]},
};
inline constexpr SOCKET_LINE SOCKET_DATA_LINES[SOCKET_DATA_LINE_COUNT] = {
    {"D0", 'A', 0, PORT_A_PINS[0]}, {"D1", 'A', 1, PORT_A_PINS[1]}, {"D2", 'A', 2, PORT_A_PINS[2]},
    {"D3", 'A', 3, PORT_A_PINS[3]}, {"D4", 'A', 4, PORT_A_PINS[4]}, {"D5", 'A', 5, PORT_A_PINS[5]},
    {"D6", 'A', 6, PORT_A_PINS[6]}, {"D7", 'A', 7, PORT_A_PINS[7]},
};

static_assert(SOCKET_ADDRESS_LINES[10].port == 'C' && SOCKET_ADDRESS_LINES[10].bit == 2 &&
                  PORT_C_HIGH_ADDRESS == 0x07,
              "A8-A10 are port C's bits 0-2");
