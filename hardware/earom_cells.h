// The four things done to the chip: put an address on it, write a byte, read a
// byte, and hold an address on it while the screen waits. The chip's socket
// hangs on the 8255's ports as seam/programmer_cable.h lays out: data on port
// A, A0-A7 on port B, A8-A10, the read enable and the write pulse on port C.
#pragma once

#include <cstdint>

#include "hardware/ready_wait.h"  // WAIT_READY
#include "seam/chip_geometry.h"

using EAROM_ADDRESS = int32_t;

// The fatal report for an address outside 0 to EAROM_LAST_ADDRESS.
inline constexpr const char ADDRESS_BITS_MESSAGE[] = "Current hardware only supports up to 11 address bits.";

// The pauses' floor of the cell routines, for estimates of an operation's
// time: a read is five 8255 writes of 1 ms each; a write is six 1 ms pauses
// and the chip's write cycle of about 5 ms.
inline constexpr uint32_t READ_EAROM_FLOOR_US = 5'000;
inline constexpr uint32_t WRITE_EAROM_FLOOR_US = 6'000 + 5'000;

// Ends the program for an address outside 0 to EAROM_LAST_ADDRESS (nothing reaches the ports).
void SET_ADDRESS(EAROM_ADDRESS address);
void PULSE_WRITE();
void WRITE_EAROM(int16_t address, int16_t value);
int READ_EAROM(EAROM_ADDRESS address);
// WRITE_EAROM, then READ_EAROM: a byte that does not read back as written ends
// the program ("TRY AGAIN, BAD EAROM WRITE").
void WRITE_AND_READ_BACK(EAROM_ADDRESS address, int value);
// Leaves the address and the read enable on the chip (8255 in mode 90h).
void HOLD_ON_CHIP(EAROM_ADDRESS address);
// One read cycle of the cell that HOLD_ON_CHIP holds: no register is
// written, so it costs no pause, and the chip sees neither a new address nor
// a write pulse.
int READ_HELD_CELL();
// Ends a hold: mode 80h, which also drops the read enable and the address.
void RELEASE_HOLD();

// The program-wide record of a hold, forgotten at every start.
void RESET_CELL_ACCESS();
