// Writing a whole buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Writes every byte, going on after a signal; stops early only when the
// descriptor takes no more (its reader has gone): nothing more can be shown.
inline void write_fully(int fd, const char* bytes, size_t count) {
    size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += size_t(n);
    }
}

}  // namespace platform
