// A printer port that logs every access with the virtual time at which it
// happened, and makes each access cost 1 us so that a polling loop moves time on.
#pragma once

#include <functional>
#include <vector>

#include "seam/backends.h"
#include "tests/support/virtual_clock.h"

namespace fakes {

struct PortAccess {
    uint64_t time_us;
    uint16_t address;
    uint8_t value;
    bool is_write;
};

class RecordingPort final : public platform::PrinterPort {
public:
    RecordingPort(platform::PrinterPort& inner, VirtualClock& clock) : inner_(inner), clock_(clock) {}

    void write(uint16_t io_address, uint8_t value) override {
        clock_.advance(1);
        if (keeps_trace) trace.push_back({clock_.now_us(), io_address, value, true});
        inner_.write(io_address, value);
        if (at_each_access) at_each_access();
    }
    uint8_t read(uint16_t io_address) override {
        clock_.advance(1);
        const uint8_t value = inner_.read(io_address);
        if (keeps_trace) trace.push_back({clock_.now_us(), io_address, value, false});
        if (at_each_access) at_each_access();
        return value;
    }

    std::vector<PortAccess> trace;
    // Off where nothing looks at the trace: a fuzz input saves 100 000 entries a fill.
    bool keeps_trace = true;
    // Called after every access (a test lets a signal arrive part-way).
    std::function<void()> at_each_access;

private:
    platform::PrinterPort& inner_;
    VirtualClock& clock_;
};

// Registers with nothing behind them: the data register reads back what was
// written, the status register reads a value the test sets.
class RegisterFilePort final : public platform::PrinterPort {
public:
    void write(uint16_t io_address, uint8_t value) override {
        if (io_address == 0x378) data = value;
        if (io_address == 0x37A) control = value;
    }
    uint8_t read(uint16_t io_address) override { return io_address == 0x379 ? status : data; }

    uint8_t data = 0;
    uint8_t control = 0;
    uint8_t status = 0xFF;
};

}  // namespace fakes
