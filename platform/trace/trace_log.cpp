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

// open(2) as the real user and group, where they differ from the effective ones.
int open_as_invoking_user(const char* path, DeviceFailure& failure) {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
    getresuid(&real_uid, &effective_uid, &saved_uid);
    getresgid(&real_gid, &effective_gid, &saved_gid);
    const bool borrowed = real_uid != effective_uid || real_gid != effective_gid;
    if (borrowed && (setresgid(-1, real_gid, -1) != 0 || setresuid(-1, real_uid, -1) != 0)) {
        failure = {"setresuid", errno};
        // The group back as it was where only the user could not be changed;
        // the failure above is the one reported either way.
        if (setresgid(-1, effective_gid, -1) != 0) {
        }
        return -1;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    const int open_error = errno;
    if (borrowed && (setresuid(-1, effective_uid, -1) != 0 || setresgid(-1, effective_gid, -1) != 0)) {
        // The identity to open the port with is lost: nothing goes further.
        if (fd >= 0) ::close(fd);
        failure = {"setresuid", errno};
        return -1;
    }
    if (fd < 0) failure = {"open", open_error};
    return fd;
}

}  // namespace

std::unique_ptr<TraceLog> TraceLog::open(const char* path, Clock& clock, DeviceFailure& failure) {
    int fd;
    if (std::string(path) == "-") {
        // A descriptor of its own on standard error, closed with the log.
        fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) failure = {"fcntl", errno};
    } else {
        fd = open_as_invoking_user(path, failure);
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
