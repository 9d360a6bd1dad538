// Measures platform::RealClock: how long its pauses really last and how much
// CPU they cost. Not a test: it prints figures.
//
//   build/pause-benchmark [count [microseconds]]     (default 2000 pauses of 1000 us)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/cpu_time.h"
#include "platform/process/real_clock.h"

namespace {

// Reads the monotonic clock directly instead of asking RealClock, so the class being measured does
// not supply its own timing, and a change of the system's date cannot distort a pause.
uint64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a word that is no number, which the check below turns into the usage
    // message.
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const uint32_t asked_us = argc > 2 ? uint32_t(std::atoi(argv[2])) : 1000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: pause-benchmark [count [microseconds]]\n");
        return 2;
    }
    platform::RealClock clock;
    std::vector<double> lasted_us;
    // Room for every sample is taken beforehand, so the vector does not reallocate inside the
    // timed loop.
    lasted_us.reserve(size_t(count));

    const double cpu_before = cpu_seconds();
    const uint64_t start = now_ns();
    for (int i = 0; i < count; ++i) {
        const uint64_t before = now_ns();
        clock.pause_us(asked_us);
        lasted_us.push_back(double(now_ns() - before) / 1000.0);
    }
    const double wall = double(now_ns() - start) / 1e9;
    const double cpu = cpu_seconds() - cpu_before;

    std::vector<double> sorted = lasted_us;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double d : sorted) sum += d;
    // Takes the sample at that share of the sorted list: of 2000 samples the median is
    // sorted[1000], the upper of the two middle ones. The min keeps the index inside the list.
    const auto at = [&](double share) { return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))]; };

    std::printf("%d pauses of %u us on the real clock\n", count, asked_us);
    std::printf("  mean %.1f us   median %.1f us   p99 %.1f us   min %.1f us   max %.1f us\n", sum / count,
                at(0.5), at(0.99), sorted.front(), sorted.back());
    // A mean of 1060 us for 1000 us asked prints as 6.00 % overshoot.
    std::printf("  mean overshoot %.2f %%   CPU %.1f %% of one core   shorter than asked: %ld\n",
                (sum / count - asked_us) / asked_us * 100.0, cpu / wall * 100.0,
                long(std::count_if(sorted.begin(), sorted.end(), [&](double d) { return d < asked_us; })));
    return 0;
}
