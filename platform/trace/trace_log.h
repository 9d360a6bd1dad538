// The trace file of --trace: one line per register access and per pause,
//
//       1234 write control 28
//       1235 read data 5A
//       1236 pause 1000
//
// the time in microseconds since the trace began. Each access or pause is kept
// in memory as it comes, unformatted; the lines are made and written during
// pauses (the time taken counts against the pause), so that tracing does not
// move the program's timing measurably.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seam/backends.h"
#include "platform/process/device_failure.h"

namespace platform {

class TraceLog {
public:
    // Creates or empties the file (by then a set-user-ID start holds only
    // the invoking user's identity), or writes to standard error for the
    // path "-"; null, with the failure, when that cannot be done. The open
    // never waits: a FIFO that nothing reads fails with ENXIO.
    static std::unique_ptr<TraceLog> open(const char* path, Clock& clock, DeviceFailure& failure);
    // Writes what is left.
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void register_access(uint64_t now_us, bool is_write, uint16_t io_address, uint8_t value);
    void pause(uint64_t now_us, uint32_t microseconds);
    // True when enough has gathered to be worth a write.
    bool wants_flush() const { return entries_.size() >= FLUSH_AT_ENTRIES; }
    void flush();
    // The error that stopped the writing (0 while every line has gone out).
    int write_error() const { return write_error_; }

    static constexpr size_t FLUSH_AT_ENTRIES = 1024;
    // Without pauses to write in, the entries are written when this many gathered.
    static constexpr size_t MOST_ENTRIES = 32 * 1024;

private:
    struct Entry {
        uint64_t time_us;
        uint32_t pause_us;  // a pause when the address is 0
        uint16_t io_address;
        uint8_t value;
        bool is_write;
    };

    TraceLog(int fd, uint64_t start_us) : fd_(fd), start_us_(start_us) { entries_.reserve(MOST_ENTRIES); }
    void keep(const Entry& entry);

    int fd_;
    uint64_t start_us_;
    std::vector<Entry> entries_;
    int write_error_ = 0;
};

}  // namespace platform
