// The printer port and the clock with every register access and pause
// written to a trace: what an operator sends along with a report of a fault
// on real hardware. Each forwards to the backend it wraps, unchanged.
#pragma once

#include "seam/backends.h"
#include "platform/trace/trace_log.h"

namespace platform {

class TracingPort final : public PrinterPort {
public:
    TracingPort(PrinterPort& inner, Clock& clock, TraceLog& log) : inner_(inner), clock_(clock), log_(log) {}
    // A line for each access that reached the port (one that failed has none).
    void write(uint16_t io_address, uint8_t value) override;
    uint8_t read(uint16_t io_address) override;

private:
    PrinterPort& inner_;
    Clock& clock_;
    TraceLog& log_;
};

class TracingClock final : public Clock {
public:
    TracingClock(Clock& inner, TraceLog& log) : inner_(inner), log_(log) {}
    uint64_t now_us() override { return inner_.now_us(); }
    int64_t utc_seconds() override { return inner_.utc_seconds(); }
    int32_t utc_offset_seconds(int64_t utc) override { return inner_.utc_offset_seconds(utc); }
    // The gathered lines go out at the start of a pause long enough to hide
    // the write; the pause then lasts what is left of its time.
    void pause_us(uint32_t microseconds) override;

    // Pauses at least this long take the trace's writes.
    static constexpr uint32_t FLUSH_IN_PAUSES_OF_US = 500;

private:
    Clock& inner_;
    TraceLog& log_;
};

}  // namespace platform
