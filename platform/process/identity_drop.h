// Least privilege for a program started set-user-ID or set-group-ID (root,
// for the printer port): it works as the invoking user from its start, takes
// the borrowed identity back only to open its ports, then gives it up for
// good before anything else runs. The port access already gained stays.
#pragma once

#include <sys/types.h>

#include <vector>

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
    // getgroups and setgroups: the supplementary groups.
    virtual std::vector<gid_t> get_supplementary_groups() = 0;
    virtual int set_supplementary_groups(const std::vector<gid_t>& groups) = 0;
};

IdentityCalls& system_identity_calls();

// True while the process holds an id other than its real ones (started
// set-user-ID or set-group-ID), whether set aside or not; false for a user's
// own run and for root's.
bool holds_borrowed_identity(IdentityCalls& calls);
// True when the user who started the program is root.
bool started_by_root(IdentityCalls& calls);

// Until the ports are opened, a program started set-user-ID or set-group-ID
// works as the invoking user: the borrowed ids wait in the saved ids, so that
// every file the operator names (a settings file, a port device) is reached
// with the operator's own rights. Does nothing where the ids agree.
bool set_aside_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure);
// Takes the borrowed ids back from the saved ids, for opening the ports only.
bool take_back_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure);

// Gives the borrowed identity up for good: while root, the supplementary
// groups become own_groups (the user's, as getgroups gave them at the
// start); then every group id and every user id becomes the real one. Checks
// that all of them are the real ones, that the groups are own_groups and
// that the former ids cannot be taken back. Does nothing where the ids
// already agree. False, with the failure, when the process may still hold
// its former identity.
bool drop_to_real_identity(IdentityCalls& calls, const std::vector<gid_t>& own_groups, DeviceFailure& failure);

}  // namespace platform
