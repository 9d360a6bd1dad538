// The four things done to the chip: put an address on it, write a byte, read a
// byte, and hold an address on it while the screen waits.
//
//   8255          chip socket
//   port A 0-7    D0-D7
//   port B 0-7    A0-A7
//   port C 0-2    A8-A10
//   port C 5      read enable (1 = the chip drives D0-D7)
//   port C 6      write pulse (1 = write)
//   port C 3,4,7  unused, always 0
#pragma once

#include <cstdint>

using EAROM_ADDRESS = int32_t;

inline constexpr EAROM_ADDRESS EAROM_SIZE = 2048;

// A chip that has not signalled ready after this long is taken to be absent or
// unpowered.
inline constexpr uint32_t READY_TIMEOUT_US = 5'000'000;
// How long the ready wait pauses between two looks at the status register
// while the chip may become ready any moment.
inline constexpr uint32_t READY_POLL_INTERVAL_US = 4;
// The wait after a write pulse sleeps until this long before the moment the
// previous write cycle ended, then polls.
inline constexpr uint32_t READY_SLEEP_MARGIN_US = 20;
// A chip still busy this long into a wait (or twice its last write cycle, if
// longer) is slow or absent: from then on the wait looks only this often, and
// sleeps in between.
inline constexpr uint32_t READY_FAST_POLL_US = 20'000;
inline constexpr uint32_t READY_SLOW_POLL_INTERVAL_US = 10'000;

// The pauses' floor of the cell routines, for estimates of an operation's
// time: a read is five 8255 writes of 1 ms each; a write is six 1 ms pauses
// and the chip's write cycle of about 5 ms.
inline constexpr uint32_t READ_EAROM_FLOOR_US = 5'000;
inline constexpr uint32_t WRITE_EAROM_FLOOR_US = 6'000 + 5'000;

// Ends the program for an address outside 0 to 2047 (nothing reaches the ports).
void SET_ADDRESS(EAROM_ADDRESS address);
// Polls the ready line until it reads ready; after a write pulse it first
// sleeps through most of the time the previous write cycle took, and a chip
// still busy after the fast span is looked at only every slow poll interval.
void WAIT_READY();
void PULSE_WRITE();
void WRITE_EAROM(int16_t address, int16_t value);
int READ_EAROM(EAROM_ADDRESS address);
// WRITE_EAROM, then READ_EAROM: a byte that does not read back as written ends
// the program ("TRY AGAIN, BAD EAROM WRITE").
void WRITE_AND_READ_BACK(EAROM_ADDRESS address, int value);
// Leaves the address and the read enable on the chip (8255 in mode 90h).
void HOLD_ON_CHIP(EAROM_ADDRESS address);

// The program-wide record of a hold, reset at every start.
void RESET_CELL_ACCESS();
