// A clock whose pauses advance time without sleeping.
#pragma once

#include "seam/backends.h"

namespace fakes {

class VirtualClock final : public platform::Clock {
public:
    uint64_t now_us() override { return now_; }
    void pause_us(uint32_t microseconds) override {
        now_ += microseconds;
        paused_ += microseconds;
    }
    void advance(uint64_t microseconds) { now_ += microseconds; }
    // The time spent in pauses alone.
    uint64_t paused_us() const { return paused_; }

private:
    uint64_t now_ = 0;
    uint64_t paused_ = 0;
};

}  // namespace fakes
