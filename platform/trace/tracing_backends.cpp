/*
 * Times each port access and pause on the wrapped clock, records it in the shared log and forwards
 * it.
 */
#include "platform/trace/tracing_backends.h"

namespace platform {

void TracingPort::write(uint16_t io_address, uint8_t value) {
    const uint64_t at = clock_.now_us();
    inner_.write(io_address, value);
    log_.register_access(at, true, io_address, value);
}

uint8_t TracingPort::read(uint16_t io_address) {
    const uint64_t at = clock_.now_us();
    const uint8_t value = inner_.read(io_address);
    log_.register_access(at, false, io_address, value);
    return value;
}

void TracingClock::pause_us(uint32_t microseconds) {
    const uint64_t start = inner_.now_us();
    log_.pause(start, microseconds);
    if (microseconds >= FLUSH_IN_PAUSES_OF_US && log_.wants_flush()) {
        log_.flush();
        const uint64_t spent = inner_.now_us() - start;
        if (spent >= microseconds) return;
        // spent is below microseconds here, so the cast loses nothing: a pause of 1000 with 300
        // spent on writing still waits 700.
        microseconds -= static_cast<uint32_t>(spent);
    }
    inner_.pause_us(microseconds);
}

}  // namespace platform
