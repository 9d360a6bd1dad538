// How long before a pause's deadline the clock stops sleeping and starts
// polling. The margin follows the machine's own wake-up latency: it settles
// where about one sleep in MISS_SHARE_DIVISOR wakes up after the margin has
// run out (that pause then overshoots a little); every other sleep wakes
// early and polls the rest of its margin, which costs CPU.
#pragma once

#include <cstdint>

namespace platform {

class WakeUpMargin {
public:
    static constexpr uint64_t START_NS = 80'000;
    static constexpr uint64_t LEAST_NS = 5'000;
    static constexpr uint64_t MOST_NS = 300'000;
    static constexpr uint64_t MISS_SHARE_DIVISOR = 20;
    // A late wake-up moves the margin up by STEP_NS, an early one down by
    // STEP_NS / (MISS_SHARE_DIVISOR - 1): it stands still at one miss in 20.
    // The margin's swing about that point is polled through by every pause:
    // a step of a quarter of a typical latency keeps it small, and still
    // follows a change of load within some hundred pauses.
    static constexpr uint64_t STEP_NS = 5'700;

    uint64_t ns() const { return margin_ns_; }

    // How late a sleep woke after the time it asked for.
    void observe(uint64_t latency_ns) {
        if (latency_ns > margin_ns_) {
            margin_ns_ = margin_ns_ + STEP_NS < MOST_NS ? margin_ns_ + STEP_NS : MOST_NS;
        } else {
            const uint64_t down = STEP_NS / (MISS_SHARE_DIVISOR - 1);
            margin_ns_ = margin_ns_ > LEAST_NS + down ? margin_ns_ - down : LEAST_NS;
        }
    }

private:
    uint64_t margin_ns_ = START_NS;
};

}  // namespace platform
