#include "platform/process/invoking_user_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int open_as_invoking_user(const char* path, int flags, mode_t mode, DeviceFailure& failure) {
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
    const int fd = ::open(path, flags, mode);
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

}  // namespace platform
