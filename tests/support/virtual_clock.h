// A clock whose pauses advance time without sleeping.
#pragma once

#include <functional>
#include <utility>

#include "seam/backends.h"

namespace fakes {

class VirtualClock final : public platform::Clock {
public:
    uint64_t now_us() override { return now_; }
    void pause_us(uint32_t microseconds) override {
        now_ += microseconds;
        paused_ += microseconds;
        if (at_ && now_ >= at_us_) std::exchange(at_, nullptr)();
    }
    // The calendar stands at utc_seconds_ plus the virtual time passed.
    int64_t utc_seconds() override { return utc_seconds_ + static_cast<int64_t>(now_ / 1000000); }
    int32_t utc_offset_seconds(int64_t) override { return utc_offset_seconds_; }
    void advance(uint64_t microseconds) { now_ += microseconds; }
    // The time spent in pauses alone.
    uint64_t paused_us() const { return paused_; }
    // Calls what at the end of the first pause that reaches time_us (once):
    // a break pressed in the middle of an operation.
    void at(uint64_t time_us, std::function<void()> what) {
        at_us_ = time_us;
        at_ = std::move(what);
    }

private:
    uint64_t now_ = 0;
    uint64_t paused_ = 0;
    uint64_t at_us_ = 0;
    std::function<void()> at_;

public:
    int64_t utc_seconds_ = 1'798'000'000;  // 2026-12-23 04:26:40 UTC
    int32_t utc_offset_seconds_ = 0;        // the local time: UTC
};

}  // namespace fakes
