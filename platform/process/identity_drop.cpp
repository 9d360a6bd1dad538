/*
 * Moves the process between the identity it borrowed by set-user-ID or set-group-ID and its real
 * one. Setting aside puts the real ids in the effective place and keeps the borrowed ones as saved
 * ids; taking back copies the saved ids into the effective place; dropping overwrites all three
 * and then tests that the way back is shut. No state is kept here: each step reads the ids from
 * the kernel again, so the saved ids are the only memory of what was borrowed. After a successful
 * drop there is nothing left to take back.
 */
#include "platform/process/identity_drop.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// Turns the -1 and errno of the system calls into minus the error number, which set_users,
// set_groups and the drop negate again for the failure.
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
    std::vector<gid_t> get_supplementary_groups() override {
        // A size of 0 only asks for the count. The second call gives the number really filled in,
        // and an error in either call gives an empty list.
        const int count = getgroups(0, nullptr);
        if (count <= 0) return {};
        std::vector<gid_t> groups(static_cast<size_t>(count));
        const int got = getgroups(count, groups.data());
        groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return groups;
    }
    int set_supplementary_groups(const std::vector<gid_t>& groups) override {
        return setgroups(groups.size(), groups.data()) == 0 ? 0 : -errno;
    }
};

// An id of -1 tells setresuid and setresgid to leave that one as it is.
constexpr uid_t UNCHANGED_UID = uid_t(-1);
constexpr gid_t UNCHANGED_GID = gid_t(-1);

struct HeldIds {
    uid_t real_uid, effective_uid, saved_uid;
    gid_t real_gid, effective_gid, saved_gid;

    // The supplementary groups play no part in this.
    bool all_real() const {
        return effective_uid == real_uid && saved_uid == real_uid && effective_gid == real_gid &&
               saved_gid == real_gid;
    }
};

HeldIds held_ids(IdentityCalls& calls) {
    HeldIds ids{};
    calls.get_user_ids(ids.real_uid, ids.effective_uid, ids.saved_uid);
    calls.get_group_ids(ids.real_gid, ids.effective_gid, ids.saved_gid);
    return ids;
}

// failure is written only when the call fails, so the caller's value survives a success.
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

// Takes copies because it sorts them: the order of the groups does not matter, but a group listed
// twice must be listed twice in both.
bool same_groups(std::vector<gid_t> a, std::vector<gid_t> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

}  // namespace

IdentityCalls& system_identity_calls() {
    static SystemIdentityCalls calls;
    return calls;
}

bool holds_borrowed_identity(IdentityCalls& calls) { return !held_ids(calls).all_real(); }

// A set-user-ID start changes the effective and saved ids but not the real one, which therefore
// tells root's own run from a borrowed root.
bool started_by_root(IdentityCalls& calls) { return held_ids(calls).real_uid == 0; }

// With real 1000 and effective and saved 0, the user ids become 1000, 1000, 0. An id already set
// aside is skipped: a second call would otherwise store 1000 as the saved id too and lose the
// borrowed one.
bool set_aside_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    const HeldIds ids = held_ids(calls);
    // Groups first, while the borrowed user may still change them.
    return (ids.effective_gid == ids.real_gid ||
            set_groups(calls, UNCHANGED_GID, ids.real_gid, ids.effective_gid, failure)) &&
           (ids.effective_uid == ids.real_uid ||
            set_users(calls, UNCHANGED_UID, ids.real_uid, ids.effective_uid, failure));
}

// From 1000, 1000, 0 the effective user becomes 0 again, and the saved id stays. Where saved and
// effective are equal there is nothing to take back, and the step counts as done.
bool take_back_borrowed_identity(IdentityCalls& calls, DeviceFailure& failure) {
    const HeldIds ids = held_ids(calls);
    // The user first: a borrowed root may then change the groups.
    return (ids.saved_uid == ids.effective_uid ||
            set_users(calls, UNCHANGED_UID, ids.saved_uid, UNCHANGED_UID, failure)) &&
           (ids.saved_gid == ids.effective_gid ||
            set_groups(calls, UNCHANGED_GID, ids.saved_gid, UNCHANGED_GID, failure));
}

// Returns true only when the real ids fill every place, the groups equal own_groups and the former
// ids are refused. With nothing borrowed it returns at once, without comparing the groups.
bool drop_to_real_identity(IdentityCalls& calls, const std::vector<gid_t>& own_groups, DeviceFailure& failure) {
    const HeldIds before = held_ids(calls);
    if (before.all_real()) return true;

    // The supplementary groups only root may set; without root they are still
    // those the program started with, as the check below makes sure.
    if (before.effective_uid == 0) {
        // Must come before the user ids change, as setgroups needs the privilege that goes with
        // them. An identity still set aside has a real user as its effective one, so a borrowed
        // root does not get here then.
        if (const int result = calls.set_supplementary_groups(own_groups); result < 0) {
            failure = {"setgroups", -result};
            return false;
        }
    }
    // The groups go before the user, because giving up root also gives up the right to change
    // group ids. The saved ids are overwritten too, or the borrowed identity could be taken back
    // later.
    if (!set_groups(calls, before.real_gid, before.real_gid, before.real_gid, failure)) return false;
    if (!set_users(calls, before.real_uid, before.real_uid, before.real_uid, failure)) return false;

    // Read back from the kernel, so that success does not rest on the return values alone. The
    // error number is 0 in these failures because no call reported one.
    const HeldIds now = held_ids(calls);
    if (now.real_uid != before.real_uid || now.effective_uid != before.real_uid || now.saved_uid != before.real_uid) {
        failure = {"setresuid left a user id unchanged", 0};
        return false;
    }
    if (now.real_gid != before.real_gid || now.effective_gid != before.real_gid || now.saved_gid != before.real_gid) {
        failure = {"setresgid left a group id unchanged", 0};
        return false;
    }
    if (!same_groups(calls.get_supplementary_groups(), own_groups)) {
        failure = {"the supplementary groups are not the user's own", 0};
        return false;
    }

    // Taking a former id back must now be refused.
    if (before.effective_uid != before.real_uid || before.saved_uid != before.real_uid) {
        // The borrowed id may have been in use or only saved: from 1000, 0, 0 it is the effective
        // 0, from 1000, 1000, 0 the saved 0.
        const uid_t former = before.effective_uid != before.real_uid ? before.effective_uid : before.saved_uid;
        // Here success of the call is the failure: the process then holds the former id again, and
        // the caller must not go on.
        if (calls.set_user_ids(UNCHANGED_UID, former, UNCHANGED_UID) == 0) {
            failure = {"the former user id could be taken back", 0};
            return false;
        }
    }
    if (before.effective_gid != before.real_gid || before.saved_gid != before.real_gid) {
        // Chosen as for the user. This trial comes after the user ids are dropped, so a borrowed
        // root's privilege cannot make it succeed.
        const gid_t former = before.effective_gid != before.real_gid ? before.effective_gid : before.saved_gid;
        if (calls.set_group_ids(UNCHANGED_GID, former, UNCHANGED_GID) == 0) {
            failure = {"the former group id could be taken back", 0};
            return false;
        }
    }
    return true;
}

}  // namespace platform
