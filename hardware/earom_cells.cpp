#include "hardware/earom_cells.h"

#include "console/break_key.h"
#include "console/report_error.h"
#include "console/tones.h"
#include "hardware/port_bridge.h"
#include "seam/seam.h"

namespace {
// Set while HOLD_ON_CHIP has left port A an input; a write must first give the
// data lines back to the 8255.
bool CHIP_HELD = false;

// The pace of the chip's write cycles: when the last pulse fell, and how long
// after a fall the chip last became ready. The ready wait after a pulse sleeps
// through most of that time instead of polling it.
bool PULSE_JUST_ENDED = false;
uint64_t PULSE_END_US = 0;
uint64_t WRITE_CYCLE_US = 0;  // 0 until a wait has measured one
}  // namespace

void RESET_CELL_ACCESS() {
    CHIP_HELD = false;
    PULSE_JUST_ENDED = false;
    PULSE_END_US = 0;
    WRITE_CYCLE_US = 0;
}

void SET_ADDRESS(EAROM_ADDRESS address) {
    if (address < 0 || address >= EAROM_SIZE) {
        REPORT_ERROR("Current hardware only supports up to 11 address bits.");
    }
    // Port C first: writing it also drops the read enable and the write pulse
    // before the low address lines move.
    WRITE_8255('C', address / 256);
    WRITE_8255('B', address % 256);
}

void WAIT_READY() {
    const uint64_t start = PLATFORM_NOW_US();
    const uint64_t deadline = start + READY_TIMEOUT_US;
    const uint64_t fast_span = WRITE_CYCLE_US * 2 > READY_FAST_POLL_US ? WRITE_CYCLE_US * 2 : READY_FAST_POLL_US;
    const bool after_pulse = PULSE_JUST_ENDED;
    PULSE_JUST_ENDED = false;
    bool sleep_tried = false;
    bool slept = false;
    bool busy_since_sleep = false;
    uint64_t last_busy_look = 0;
    uint64_t ready_look = 0;
    for (;;) {
        const uint64_t look = PLATFORM_NOW_US();
        if (PORT_READ(PRINTER_STATUS_REGISTER) >= 0x80) {
            ready_look = look;
            break;
        }
        last_busy_look = look;
        busy_since_sleep = true;
        ACT_ON_BREAK();
        const uint64_t now = PLATFORM_NOW_US();
        if (now >= deadline) REPORT_ERROR("PROGRAMMER NOT READY, CHECK CABLE AND POWER.");
        // A chip this late is slow or not there: polling it would only burn
        // the CPU until the limit, so the looks come at a sleeping interval.
        uint64_t wake = now + (now - start < fast_span ? READY_POLL_INTERVAL_US : READY_SLOW_POLL_INTERVAL_US);
        if (after_pulse && !sleep_tried && WRITE_CYCLE_US > READY_SLEEP_MARGIN_US) {
            // Sleep to a little before the moment the last cycle was still
            // running, then poll: the wait still ends within one poll of ready.
            sleep_tried = true;
            const uint64_t before_ready = PULSE_END_US + WRITE_CYCLE_US - READY_SLEEP_MARGIN_US;
            if (before_ready > wake) {
                wake = before_ready;
                slept = true;
                busy_since_sleep = false;
            }
        }
        if (wake > deadline) wake = deadline;
        PLATFORM_PAUSE_US(static_cast<uint32_t>(wake - now));
    }
    if (!after_pulse) return;
    if (slept && !busy_since_sleep) {
        // Ready at the first look after the sleep. Woken on time, that look
        // came before the last cycle's end: this cycle was shorter and the
        // sleep may have run past its ready, so the next wait polls its cycle
        // through again. Woken only after that end (a late wake-up), the look
        // says nothing against the cycle learned.
        if (ready_look < PULSE_END_US + WRITE_CYCLE_US) WRITE_CYCLE_US = 0;
        return;
    }
    // The cycle ran at least to the last look that found the chip busy.
    WRITE_CYCLE_US = last_busy_look == 0 ? 0 : last_busy_look - PULSE_END_US;
}

void PULSE_WRITE() {
    // High for the pause plus the strobe pause of the resetting write: at least
    // the 2 ms that the chip needs.
    WRITE_8255('D', SET_WRITE_PULSE);
    PAUSE_MS(1);
    WRITE_8255('D', RESET_WRITE_PULSE);
    PULSE_END_US = PLATFORM_NOW_US();
    PULSE_JUST_ENDED = true;
}

void WRITE_EAROM(int16_t address, int16_t value) {
    if (CHIP_HELD) {
        // The address is checked before anything reaches the ports.
        if (address < 0 || address >= EAROM_SIZE) SET_ADDRESS(address);
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        CHIP_HELD = false;
    }
    SET_ADDRESS(address);
    WRITE_8255('A', value);
    WAIT_READY();
    PULSE_WRITE();
    WAIT_READY();
}

int READ_EAROM(EAROM_ADDRESS address) {
    WRITE_8255('D', MODE_PORT_A_INPUT);
    CHIP_HELD = true;  // until mode 80h is back
    SET_ADDRESS(address);
    WRITE_8255('D', SET_READ_ENABLE);
    const int value = READ_PORT_A();
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    CHIP_HELD = false;
    return value;
}

void WRITE_AND_READ_BACK(EAROM_ADDRESS address, int value) {
    // An address past the chip that wraps to a negative 16-bit one is refused
    // just the same.
    WRITE_EAROM(static_cast<int16_t>(address), static_cast<int16_t>(value));
    if (READ_EAROM(address) != value) REPORT_ERROR("TRY AGAIN, BAD EAROM WRITE !!!!!!!!!");
}

void HOLD_ON_CHIP(EAROM_ADDRESS address) {
    WRITE_8255('D', MODE_PORT_A_INPUT);
    CHIP_HELD = true;
    SET_ADDRESS(address);
    WRITE_8255('D', SET_READ_ENABLE);
}

int READ_HELD_CELL() { return READ_PORT_A(); }

void RELEASE_HOLD() {
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    CHIP_HELD = false;
}
