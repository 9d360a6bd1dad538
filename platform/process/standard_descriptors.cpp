/*
 * Probes descriptors 0 to 2 once per process, fills the closed ones, and keeps the answer in a
 * function-local static for later calls.
 */
#include "platform/process/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool occupy_if_closed(int fd, int flags) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    const int null_device = open("/dev/null", flags | O_CLOEXEC);
    if (null_device >= 0 && null_device != fd) {
        dup2(null_device, fd);
        close(null_device);
    }
    // True even where /dev/null could not be opened: the result tells how the program was started.
    return true;
}

}  // namespace

ClosedStandardDescriptors occupy_closed_standard_descriptors() {
    // In order: /dev/null opened for a closed 0 takes 0, not a higher number.
    static const ClosedStandardDescriptors closed{occupy_if_closed(STDIN_FILENO, O_RDONLY),
                                                  occupy_if_closed(STDOUT_FILENO, O_WRONLY),
                                                  occupy_if_closed(STDERR_FILENO, O_WRONLY)};
    return closed;
}

}  // namespace platform
