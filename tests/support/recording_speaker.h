// A speaker that logs each start (with its frequency) and stop in virtual time.
#pragma once

#include <vector>

#include "seam/backends.h"
#include "tests/support/virtual_clock.h"

namespace fakes {

struct ToneEvent {
    uint64_t time_us;
    uint16_t hertz;  // 0 for a stop
};

class RecordingSpeaker final : public platform::Speaker {
public:
    explicit RecordingSpeaker(VirtualClock& clock) : clock_(clock) {}
    void start(uint16_t hertz) override { events.push_back({clock_.now_us(), hertz}); }
    void stop() override { events.push_back({clock_.now_us(), 0}); }

    std::vector<ToneEvent> events;

private:
    VirtualClock& clock_;
};

}  // namespace fakes
