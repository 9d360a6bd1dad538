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

struct HeldIds {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
};

HeldIds held_ids(IdentityCalls& calls) {
    HeldIds ids{};
    calls.get_user_ids(ids.real_uid, ids.effective_uid, ids.saved_uid);
    calls.get_group_ids(ids.real_gid, ids.effective_gid, ids.saved_gid);
    return ids;
}

bool set_users(IdentityCalls& calls, uid_t real, uid_t effective, uid_t saved, DeviceFailure& failure) {
    const int result = calls.set_user_ids(real, effective, saved);
    if (result < 0) failure = {"setresuid", -result};
    return result >= 0;
}

bool set_groups(IdentityCalls& calls, gid_t real, gid_t effective, gid_t saved, DeviceFailure& failure) {
    const int result = calls.set_group_ids(real, effective, saved);
    if (result < 0) failure = {"setresgid", -result};
    return result >= 0;
}

}  // namespace

IdentityCalls& system_identity_calls() {
    static SystemIdentityCalls calls;
    return calls;
}

bool set_aside_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    const HeldIds ids = held_ids(calls);
    // Groups first, while the borrowed user may still change them.
    return (ids.effective_gid == ids.real_gid ||
            set_groups(calls, UNCHANGED_GID, ids.real_gid, ids.effective_gid, failure)) &&
           (ids.effective_uid == ids.real_uid ||
            set_users(calls, UNCHANGED_UID, ids.real_uid, ids.effective_uid, failure));
}

bool take_back_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    const HeldIds ids = held_ids(calls);
    // The user first: a borrowed root may then change the groups.
    return (ids.saved_uid == ids.effective_uid ||
            set_users(calls, UNCHANGED_UID, ids.saved_uid, UNCHANGED_UID, failure)) &&
           (ids.saved_gid == ids.effective_gid ||
            set_groups(calls, UNCHANGED_GID, ids.saved_gid, UNCHANGED_GID, failure));
}

bool drop_to_real_identity(IdentityCalls& calls, DeviceFailure& failure) {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;
    calls.get_user_ids(real_uid, effective_uid, saved_uid);
    calls.get_group_ids(real_gid, effective_gid, saved_gid);
    if (effective_uid == real_uid && saved_uid == real_uid && effective_gid == real_gid && saved_gid == real_gid) {
        return true;
    }

    if (!set_groups(calls, real_gid, real_gid, real_gid, failure)) return false;
    if (!set_users(calls, real_uid, real_uid, real_uid, failure)) return false;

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
