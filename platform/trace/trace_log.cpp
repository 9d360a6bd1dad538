#include "platform/trace/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/process/write_fully.h"


namespace platform {
namespace {

const char* register_name(uint16_t io_address) {
    switch (io_address) {
        case PRINTER_DATA_REGISTER: return "data";
        case PRINTER_STATUS_REGISTER: return "status";
        case PRINTER_CONTROL_REGISTER: return "control";
        default: return "other";
    }
}

}  // namespace

std::unique_ptr<TraceLog> TraceLog::open(const char* path, Clock& clock, DeviceFailure& failure) {
    int fd;
    if (std::string(path) == "-") {
        // A descriptor of its own on standard error, closed with the log.
        fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) failure = {"fcntl", errno};
    } else {
        // O_NONBLOCK: a FIFO that nothing reads is refused at once (ENXIO);
        // the writes then wait for a slow reader, as on any stream.
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
        if (fd < 0) failure = {"open", errno};
        const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (fd < 0) return nullptr;
    return std::unique_ptr<TraceLog>(new TraceLog(fd, clock.now_us()));
}

TraceLog::~TraceLog() {
    flush();
    ::close(fd_);
}

void TraceLog::keep(const Entry& entry) {
    entries_.push_back(entry);
    if (entries_.size() >= MOST_ENTRIES) flush();
}

void TraceLog::register_access(uint64_t now_us, bool is_write, uint16_t io_address, uint8_t value) {
    keep({now_us, 0, io_address, value, is_write});
}

void TraceLog::pause(uint64_t now_us, uint32_t microseconds) { keep({now_us, microseconds, 0, 0, false}); }

void TraceLog::flush() {
    // A trace that cannot be written does not stop the run it records; the
    // first error is kept for the last line.
    std::string text;
    text.reserve(entries_.size() * 32);
    for (const Entry& entry : entries_) {
        char line[64];
        const auto time = static_cast<unsigned long long>(entry.time_us - start_us_);
        if (entry.io_address == 0) {
            std::snprintf(line, sizeof line, "%10llu pause %u\n", time, entry.pause_us);
        } else {
            std::snprintf(line, sizeof line, "%10llu %s %s %02X\n", time, entry.is_write ? "write" : "read",
                          register_name(entry.io_address), entry.value);
        }
        text += line;
    }
    entries_.clear();
    if (write_error_ == 0) write_error_ = write_fully(fd_, text.data(), text.size());
}

}  // namespace platform
