// Pauses on the machine's monotonic clock, as exact as it allows.
#pragma once

#include "seam/backends.h"
#include "platform/process/wake_up_margin.h"

namespace platform {

class RealClock final : public Clock {
public:
    RealClock();
    uint64_t now_us() override;
    // Sleeps to just before the deadline, then polls the clock up to it: a
    // sleep alone overshoots by the timer's slack and the wake-up latency.
    // Pauses no longer than the margin are polled through.
    void pause_us(uint32_t microseconds) override;
    // The deadline is taken before the work.
    void pause_us_after(uint32_t microseconds, void (*work)(void*), void* context) override;
    int64_t utc_seconds() override;
    // From the time zone (TZ, else /etc/localtime).
    int32_t utc_offset_seconds(int64_t utc_seconds) override;

private:
    void pause_until_ns(uint64_t deadline);

    WakeUpMargin margin_;
};

}  // namespace platform
