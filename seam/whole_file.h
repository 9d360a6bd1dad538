// The one reader of a whole file: the bytes of an open file up to its end,
// read in pieces through read (FILE_READ above the seam, a Files backend's
// read where none is installed yet: the settings files).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

// Appends the file's bytes to content: 0 at its end, the error number of a
// read that failed, or EFBIG once content holds more than largest bytes. A
// read interrupted by a signal (EINTR) calls interrupted(), which may end
// the run (the break key), and reads on.
template <typename Read, typename Interrupted>
int read_to_end(const Read& read, const Interrupted& interrupted, size_t largest, std::string& content) {
    char buffer[65536];
    for (;;) {
        uint32_t count = 0;
        const int error = read(buffer, static_cast<uint32_t>(sizeof buffer), count);
        if (error == EINTR) {
            interrupted();
            continue;
        }
        if (error != 0) return error;
        if (count == 0) return 0;
        content.append(buffer, count);
        if (content.size() > largest) return EFBIG;
    }
}
