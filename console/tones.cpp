/*
 * Times tones by blocking the caller.
 */
#include "console/tones.h"

#include "seam/seam.h"

void START_TONE(uint16_t hertz) {
    if (hertz > 18) TONE_ON(hertz);
}

void STOP_TONE() { TONE_OFF(); }

void PAUSE_MS(uint16_t milliseconds) {
    if (milliseconds > 0) PLATFORM_PAUSE_US(uint32_t{milliseconds} * 1000);
}

void BEEP(uint16_t hertz, uint16_t tenths) {
    START_TONE(hertz);
    // Cut to 16 bits: 655 tenths pause 65500 ms, 656 only 64 ms.
    PAUSE_MS(static_cast<uint16_t>(tenths * 100));
    STOP_TONE();
}
