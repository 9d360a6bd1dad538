// The 8255's bus cycles, carried out through the PC's first printer port.
//
//   printer port                       8255
//   data register   378h  D0-D7  <---> D0-D7
//   control bit 0   STROBE     (inv) -> WR   (so a 1 asserts the write strobe)
//   control bit 1   AUTO FEED  (inv) -> RD   (so a 1 asserts the read strobe)
//   control bit 2   INIT             -> A0
//   control bit 3   SELECT IN  (inv) -> A1
//   control bit 5   direction: 1 releases the PC's data-line drivers (bidirectional
//                   ports; the first PC's port ignores it and reads the pins)
//   status bit 7    BUSY       (inv) <- the chip's ready line (1 = ready)
#pragma once

#include <cstdint>

#include "seam/seam.h"

// Control-register values that select an 8255 register with both strobes
// released; + 1 asserts the write strobe, + 2 the read strobe.
inline constexpr uint8_t SELECT_PORT_A = 8;
inline constexpr uint8_t SELECT_PORT_B = 12;
inline constexpr uint8_t SELECT_PORT_C = 0;
inline constexpr uint8_t SELECT_CONTROL_WORD = 4;
inline constexpr uint8_t WRITE_STROBE = 1;
inline constexpr uint8_t READ_STROBE = 2;
// Turns a bidirectional port's data lines around, so that the 8255 can drive
// them without fighting the PC's drivers.
inline constexpr uint8_t DATA_LINES_RELEASED = 0x20;

// 8255 control words written through letter 'D'.
inline constexpr uint8_t MODE_ALL_OUTPUTS = 0x80;         // mode 0; A, B, C outputs
inline constexpr uint8_t MODE_PORT_A_INPUT = 0x90;        // mode 0; A input, B, C outputs
inline constexpr uint8_t SET_READ_ENABLE = 0x0B;          // port C bit 5 to 1
inline constexpr uint8_t SET_WRITE_PULSE = 0x0D;          // port C bit 6 to 1
inline constexpr uint8_t RESET_WRITE_PULSE = 0x0C;        // port C bit 6 to 0

// Writes the low 8 bits of value into the 8255 register named by letter: 'A',
// 'B', 'C' (its ports) or 'D' (its control register).
void WRITE_8255(char letter, int value);

// The 8 bits on the 8255's port A pins; the 8255 must be in mode 90h.
int READ_PORT_A();

// One read cycle of an 8255 port ('A', 'B' or 'C'): an input port returns its
// pins, an output port its latch. READ_PORT_A is this cycle on port A; -1 for
// another letter, with nothing reaching the port.
int read_8255_port(char letter);
