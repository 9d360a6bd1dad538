// Least privilege: once the printer port is open, a program started
// set-user-ID or set-group-ID (root, for direct port I/O) becomes the
// invoking user for good, so that the operator can open only the files that
// operator may read. The port access already gained stays.
#pragma once

#include <sys/types.h>

#include "platform/process/device_failure.h"

namespace platform {

// The identity calls the drop makes, and nothing else, so that tests can
// stand in for the kernel. The setters return 0, or minus the error number;
// -1 as an id leaves that one unchanged.
class IdentityCalls {
public:
    virtual ~IdentityCalls() = default;
    virtual void get_user_ids(uid_t& real, uid_t& effective, uid_t& saved) = 0;
    virtual void get_group_ids(gid_t& real, gid_t& effective, gid_t& saved) = 0;
    virtual int set_user_ids(uid_t real, uid_t effective, uid_t saved) = 0;
    virtual int set_group_ids(gid_t real, gid_t effective, gid_t saved) = 0;
};

IdentityCalls& system_identity_calls();

// Until the port is opened, a program started set-user-ID or set-group-ID
// works as the invoking user: the borrowed ids wait in the saved ids, so that
// every file the operator names (a load file, a backup, a settings file) is
// opened with the operator's own rights. Does nothing where the ids agree.
bool set_aside_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure);
// Takes the borrowed ids back from the saved ids, for opening the port only.
bool take_back_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure);

// Sets every user id and every group id to the real one (groups first, while
// the privilege to change them is still held), then checks that all of them
// are the real ones and that the former effective ids cannot be taken back.
// Does nothing where the ids already agree. False, with the failure, when
// the process may still hold its former identity.
bool drop_to_real_identity(IdentityCalls& calls, DeviceFailure& failure);

}  // namespace platform
