// Files the program creates for the operator (the trace, the log) are opened
// as the user who started it, not with a set-user-ID program's borrowed
// identity: they must not reach a file that user could not write.
#pragma once

#include <sys/types.h>

#include "platform/process/device_failure.h"

namespace platform {

// open(2) with these flags (O_CREAT: mode) as the real user and group, where
// they differ from the effective ones, which are taken back afterwards. The
// descriptor, or -1 with failure set.
int open_as_invoking_user(const char* path, int flags, mode_t mode, DeviceFailure& failure);

}  // namespace platform
