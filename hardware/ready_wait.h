// The wait for the chip's ready line before and after each write pulse, and
// the pace of the chip's write cycles that it learns on the way.
#pragma once

#include <cstdint>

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

// One look at the ready line: true while the chip is ready (BUSY low).
bool CHIP_READY();

// Polls the ready line until it reads ready; after a write pulse it first
// sleeps through most of the time the previous write cycle took, and a chip
// still busy after the fast span is looked at only every slow poll interval.
// Ends the program after READY_TIMEOUT_US ("PROGRAMMER NOT READY"), and acts
// on the break key between looks.
void WAIT_READY();

// The write pulse has just fallen: the next wait is the one after a pulse.
void NOTE_WRITE_PULSE_ENDED();

// The program-wide pace of the write cycles, forgotten at every start.
void RESET_READY_WAIT();
