// The real clock's pauses never end early, and its poll margin follows the
// wake-up latency that the machine shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "platform/process/real_clock.h"
#include "platform/process/wake_up_margin.h"

namespace {

uint64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

TEST(RealClock, NoPauseEndsBeforeItsTime) {
    platform::RealClock clock;
    for (uint32_t asked_us : {0u, 1u, 24u, 80u, 81u, 300u, 1000u, 2000u}) {
        for (int i = 0; i < 20; ++i) {
            const uint64_t start = now_ns();
            clock.pause_us(asked_us);
            EXPECT_GE(now_ns() - start, uint64_t(asked_us) * 1000) << asked_us << " us";
        }
    }
}

// The work done at a pause's start counts toward it: the deadline is taken
// first. The pause still never ends early, and a longer work ends it at once.
TEST(RealClock, APauseAfterWorkTakesTheWorksTimeFromThePause) {
    platform::RealClock clock;
    struct Work {
        uint64_t busy_ns;
        uint64_t started_ns = 0;
    };
    const auto busy = [](void* context) {
        Work& work = *static_cast<Work*>(context);
        work.started_ns = now_ns();
        while (now_ns() - work.started_ns < work.busy_ns) {
        }
    };
    for (uint32_t asked_us : {0u, 50u, 1000u, 2000u}) {
        Work work{300'000};
        const uint64_t start = now_ns();
        clock.pause_us_after(asked_us, busy, &work);
        const uint64_t took = now_ns() - start;
        EXPECT_GE(work.started_ns, start) << asked_us;
        EXPECT_GE(took, std::max<uint64_t>(uint64_t(asked_us) * 1000, work.busy_ns)) << asked_us << " us";
    }
}

TEST(WakeUpMargin, SettlesWhereOneSleepInTwentyWakesLateWithinItsBounds) {
    const struct {
        const char* machine;
        uint64_t (*latency_ns)(int);
        uint64_t least_ns, most_ns;
    } cases[] = {
        // latencies spread evenly over 1 to 100 us: the margin sits near 95 us
        {"even spread", [](int i) { return uint64_t(i % 100 + 1) * 1000; }, 85'000, 115'000},
        {"always preempted", [](int) { return uint64_t(5'000'000); }, platform::WakeUpMargin::MOST_NS,
         platform::WakeUpMargin::MOST_NS},
        {"instant wake-ups", [](int) { return uint64_t(0); }, platform::WakeUpMargin::LEAST_NS,
         platform::WakeUpMargin::LEAST_NS},
    };
    for (const auto& c : cases) {
        platform::WakeUpMargin margin;
        for (int i = 0; i < 20'000; ++i) margin.observe(c.latency_ns(i));
        EXPECT_GE(margin.ns(), c.least_ns) << c.machine;
        EXPECT_LE(margin.ns(), c.most_ns) << c.machine;
    }
}

}  // namespace
