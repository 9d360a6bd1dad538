#include "platform/process/real_clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

uint64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

void sleep_until_ns(uint64_t deadline) {
    timespec until{};
    until.tv_sec = time_t(deadline / 1'000'000'000u);
    until.tv_nsec = long(deadline % 1'000'000'000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

RealClock::RealClock() {
    // The default 50 us of timer slack would be added to every sleep.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

uint64_t RealClock::now_us() { return now_ns() / 1000; }

void RealClock::pause_us(uint32_t microseconds) {
    const uint64_t deadline = now_ns() + uint64_t(microseconds) * 1000;
    const uint64_t margin = margin_.ns();
    if (uint64_t(microseconds) * 1000 > margin) {
        const uint64_t wake_at = deadline - margin;
        sleep_until_ns(wake_at);
        uint64_t now = now_ns();
        margin_.observe(now - wake_at);
        while (now < deadline) now = now_ns();
    } else {
        // Shorter than a sleep's wake-up: polled through (the ready poll's
        // pauses, which now come only in the last moments of a write cycle).
        while (now_ns() < deadline) {
        }
    }
}

}  // namespace platform
