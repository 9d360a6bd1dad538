// Writing a whole buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Writes every byte, going on after a signal. Returns 0, or the error number
// that stopped the writing (the descriptor takes no more: a full disk, a
// closed descriptor, a reader that has gone).
inline int write_fully(int fd, const char* bytes, size_t count) {
    size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        written += size_t(n);
    }
    return 0;
}

}  // namespace platform
