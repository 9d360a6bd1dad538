#include "hardware/ready_wait.h"

#include "console/break_key.h"
#include "console/report_error.h"
#include "seam/seam.h"

namespace {

// The pace of the chip's write cycles: when the last pulse fell, and how long
// after a fall the chip last became ready. The ready wait after a pulse sleeps
// through most of that time instead of polling it.
struct WRITE_CYCLE_PACE {
    bool pulse_just_ended = false;
    uint64_t pulse_end_us = 0;
    uint64_t cycle_us = 0;  // 0 until a wait has measured one
};

WRITE_CYCLE_PACE PACE;

}  // namespace

bool CHIP_READY() { return (PORT_READ(PRINTER_STATUS_REGISTER) & STATUS_CHIP_READY) != 0; }

void RESET_READY_WAIT() { PACE = WRITE_CYCLE_PACE(); }

void NOTE_WRITE_PULSE_ENDED() {
    PACE.pulse_end_us = PLATFORM_NOW_US();
    PACE.pulse_just_ended = true;
}

void WAIT_READY() {
    const uint64_t start = PLATFORM_NOW_US();
    const uint64_t deadline = start + READY_TIMEOUT_US;
    const uint64_t fast_span = PACE.cycle_us * 2 > READY_FAST_POLL_US ? PACE.cycle_us * 2 : READY_FAST_POLL_US;
    const bool after_pulse = PACE.pulse_just_ended;
    PACE.pulse_just_ended = false;
    bool sleep_tried = false;
    bool slept = false;
    bool busy_since_sleep = false;
    uint64_t last_busy_look = 0;
    uint64_t ready_look = 0;
    for (;;) {
        const uint64_t look = PLATFORM_NOW_US();
        if (CHIP_READY()) {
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
        if (after_pulse && !sleep_tried && PACE.cycle_us > READY_SLEEP_MARGIN_US) {
            // Sleep to a little before the moment the last cycle was still
            // running, then poll: the wait still ends within one poll of ready.
            sleep_tried = true;
            const uint64_t before_ready = PACE.pulse_end_us + PACE.cycle_us - READY_SLEEP_MARGIN_US;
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
        if (ready_look < PACE.pulse_end_us + PACE.cycle_us) PACE.cycle_us = 0;
        return;
    }
    // The cycle ran at least to the last look that found the chip busy.
    PACE.cycle_us = last_busy_look == 0 ? 0 : last_busy_look - PACE.pulse_end_us;
}
