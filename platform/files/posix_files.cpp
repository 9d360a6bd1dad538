#include "platform/files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

int PosixFiles::open_for_reading(const char* path, int& handle) {
    // O_NOCTTY: a terminal named as a record file must not become the
    // controlling terminal of a program started without one.
    const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return errno;
    // open() of a directory for reading succeeds; its read() fails later.
    struct stat status {};
    if (::fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(file);
        return EISDIR;
    }
    handle = file;
    return 0;
}

int PosixFiles::read(int handle, void* buffer, uint32_t capacity, uint32_t& count) {
    const ssize_t got = ::read(handle, buffer, capacity);
    if (got < 0) {
        count = 0;
        return errno;
    }
    count = static_cast<uint32_t>(got);
    return 0;
}

int PosixFiles::write(int handle, const void* bytes, uint32_t count) {
    const auto* rest = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(handle, rest, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        rest += written;
        count -= static_cast<uint32_t>(written);
    }
    return 0;
}

void PosixFiles::close(int handle) { ::close(handle); }

const char* PosixFiles::error_text(int error_number) { return std::strerror(error_number); }

}  // namespace platform
