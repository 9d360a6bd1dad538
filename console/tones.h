// Tones and pauses.
#pragma once

#include <cstdint>

// A frequency of 18 Hz or less does nothing: a PC's 16-bit timer divisor of
// 1193180 Hz cannot go lower.
void START_TONE(uint16_t hertz);
void STOP_TONE();

// Returns after that many milliseconds; 0 returns at once.
void PAUSE_MS(uint16_t milliseconds);

// The tone for tenths of a second, then silence.
void BEEP(uint16_t hertz, uint16_t tenths);
