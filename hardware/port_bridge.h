// The 8255's bus cycles, carried out through the PC's first printer port on
// the cable of seam/programmer_cable.h: a register write strobes a select code
// and the data register; a read cycle releases the PC's data lines, strobes a
// read and takes the lines back.
#pragma once

#include <cstdint>

#include "seam/seam.h"

// 8255 control words written through letter 'D'.
inline constexpr uint8_t MODE_ALL_OUTPUTS = 0x80;         // mode 0; A, B, C outputs
inline constexpr uint8_t MODE_PORT_A_INPUT = 0x90;        // mode 0; A input, B, C outputs
// A bit set/reset word: the bit of port C in bits 3-1, bit 0 sets it.
constexpr uint8_t PORT_C_BIT_WORD(uint8_t bit, bool set) { return static_cast<uint8_t>(bit << 1 | (set ? 1 : 0)); }
inline constexpr uint8_t SET_READ_ENABLE = PORT_C_BIT_WORD(PORT_C_READ_ENABLE_BIT, true);     // 0Bh
inline constexpr uint8_t SET_WRITE_PULSE = PORT_C_BIT_WORD(PORT_C_WRITE_PULSE_BIT, true);     // 0Dh
inline constexpr uint8_t RESET_WRITE_PULSE = PORT_C_BIT_WORD(PORT_C_WRITE_PULSE_BIT, false);  // 0Ch

// Writes the low 8 bits of value into the 8255 register named by letter: 'A',
// 'B', 'C' (its ports) or 'D' (its control register).
void WRITE_8255(char letter, int value);

// The 8 bits on the 8255's port A pins; the 8255 must be in mode 90h.
int READ_PORT_A();

// One read cycle of an 8255 port ('A', 'B' or 'C'): an input port returns its
// pins, an output port its latch. READ_PORT_A is this cycle on port A; -1 for
// another letter, with nothing reaching the port.
int read_8255_port(char letter);
