#include "platform/process/identity_drop.h"

#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

class SystemIdentityCalls final : public IdentityCalls {
public:
    void get_user_ids(uid_t& real, uid_t& effective, uid_t& saved) override { getresuid(&real, &effective, &saved); }
    void get_group_ids(gid_t& real, gid_t& effective, gid_t& saved) override {
        getresgid(&real, &effective, &saved);
    }
    int set_user_ids(uid_t real, uid_t effective, uid_t saved) override {
        return setresuid(real, effective, saved) == 0 ? 0 : -errno;
    }
    int set_group_ids(gid_t real, gid_t effective, gid_t saved) override {
        return setresgid(real, effective, saved) == 0 ? 0 : -errno;
    }
};

constexpr uid_t UNCHANGED_UID = uid_t(-1);
constexpr gid_t UNCHANGED_GID = gid_t(-1);

}  // namespace

IdentityCalls& system_identity_calls() {
    static SystemIdentityCalls calls;
    return calls;
}

bool set_aside_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
    calls.get_user_ids(real_uid, effective_uid, saved_uid);
    calls.get_group_ids(real_gid, effective_gid, saved_gid);
    // Groups first, while the borrowed user may still change them.
    if (effective_gid != real_gid) {
        if (const int result = calls.set_group_ids(UNCHANGED_GID, real_gid, effective_gid); result < 0) {
            failure = {"setresgid", -result};
            return false;
        }
    }
    if (effective_uid != real_uid) {
        if (const int result = calls.set_user_ids(UNCHANGED_UID, real_uid, effective_uid); result < 0) {
            failure = {"setresuid", -result};
            return false;
        }
    }
    return true;
}

bool take_back_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
    calls.get_user_ids(real_uid, effective_uid, saved_uid);
    calls.get_group_ids(real_gid, effective_gid, saved_gid);
    // The user first: a borrowed root may then change the groups.
    if (saved_uid != effective_uid) {
        if (const int result = calls.set_user_ids(UNCHANGED_UID, saved_uid, UNCHANGED_UID); result < 0) {
            failure = {"setresuid", -result};
            return false;
        }
    }
    if (saved_gid != effective_gid) {
        if (const int result = calls.set_group_ids(UNCHANGED_GID, saved_gid, UNCHANGED_GID); result < 0) {
            failure = {"setresgid", -result};
            return false;
        }
    }
    return true;
}

bool drop_to_real_identity(IdentityCalls& calls, DeviceFailure& failure) {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
    calls.get_user_ids(real_uid, effective_uid, saved_uid);
    calls.get_group_ids(real_gid, effective_gid, saved_gid);
    if (effective_uid == real_uid && saved_uid == real_uid && effective_gid == real_gid && saved_gid == real_gid) {
        return true;
    }

    if (const int result = calls.set_group_ids(real_gid, real_gid, real_gid); result < 0) {
        failure = {"setresgid", -result};
        return false;
    }
    if (const int result = calls.set_user_ids(real_uid, real_uid, real_uid); result < 0) {
        failure = {"setresuid", -result};
        return false;
    }

    uid_t now_real_uid, now_effective_uid, now_saved_uid;
    gid_t now_real_gid, now_effective_gid, now_saved_gid;
    calls.get_user_ids(now_real_uid, now_effective_uid, now_saved_uid);
    calls.get_group_ids(now_real_gid, now_effective_gid, now_saved_gid);
    if (now_real_uid != real_uid || now_effective_uid != real_uid || now_saved_uid != real_uid) {
        failure = {"setresuid left a user id unchanged", 0};
        return false;
    }
    if (now_real_gid != real_gid || now_effective_gid != real_gid || now_saved_gid != real_gid) {
        failure = {"setresgid left a group id unchanged", 0};
        return false;
    }

    // Taking a former id back must now be refused.
    if (effective_uid != real_uid || saved_uid != real_uid) {
        const uid_t former = effective_uid != real_uid ? effective_uid : saved_uid;
        if (calls.set_user_ids(UNCHANGED_UID, former, UNCHANGED_UID) == 0) {
            failure = {"the former user id could be taken back", 0};
            return false;
        }
    }
    if (effective_gid != real_gid || saved_gid != real_gid) {
        const gid_t former = effective_gid != real_gid ? effective_gid : saved_gid;
        if (calls.set_group_ids(UNCHANGED_GID, former, UNCHANGED_GID) == 0) {
            failure = {"the former group id could be taken back", 0};
            return false;
        }
    }
    return true;
}

}  // namespace platform
