#include "platform/process/real_clock.h"

#include <linux/sched.h>
#include <linux/sched/types.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    // The shortest time slice the scheduler grants (0.1 ms instead of its
    // default of several): a wake-up from a pause then preempts a busy
    // process sooner instead of waiting out its slice. The process's share of
    // the CPU stays the same; kernels without the request ignore or refuse it.
    // A niceness or a policy that the operator chose is kept.
    sched_attr attributes;
    std::memset(&attributes, 0, sizeof attributes);
    if (syscall(SYS_sched_getattr, 0, &attributes, unsigned(sizeof attributes), 0U) == 0 &&
        attributes.sched_policy == SCHED_NORMAL) {
        attributes.size = sizeof attributes;
        attributes.sched_flags |= SCHED_FLAG_RESET_ON_FORK;
        attributes.sched_runtime = 100'000;  // ns
        syscall(SYS_sched_setattr, 0, &attributes, 0U);
    }
}

uint64_t RealClock::now_us() { return now_ns() / 1000; }

int64_t RealClock::utc_seconds() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

int32_t RealClock::utc_offset_seconds(int64_t utc_seconds) {
    const time_t at = static_cast<time_t>(utc_seconds);
    struct tm local {};
    if (localtime_r(&at, &local) == nullptr) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

void RealClock::pause_us(uint32_t microseconds) { pause_until_ns(now_ns() + uint64_t(microseconds) * 1000); }

void RealClock::pause_us_after(uint32_t microseconds, void (*work)(void*), void* context) {
    const uint64_t deadline = now_ns() + uint64_t(microseconds) * 1000;
    work(context);
    pause_until_ns(deadline);
}

void RealClock::pause_until_ns(uint64_t deadline) {
    uint64_t now = now_ns();
    if (now >= deadline) return;
    const uint64_t margin = margin_.ns();
    if (deadline - now > margin) {
        const uint64_t wake_at = deadline - margin;
        sleep_until_ns(wake_at);
        now = now_ns();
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
