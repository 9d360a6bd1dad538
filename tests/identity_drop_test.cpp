// Giving up a set-user-ID or set-group-ID identity, on a faked kernel that
// changes ids as Linux does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/fake_port_devices.h"

namespace {

using fakes::CallLog;
using fakes::FakeIdentity;
using Ids = FakeIdentity::Ids;

TEST(IdentityDrop, BecomesTheRealUserForGoodGroupsFirst) {
    const struct {
        const char* started;
        // Each triple is the real, effective and saved id, in that order.
        Ids users, groups;
        // The order matters: once the user id is no longer root, the process may not change its
        // groups, so the user comes last. The calls with -1, which leaves an id as it is, try to
        // take the former id back and have to be refused. Without an effective root there is no
        // setgroups call, and where all ids already agree there is no call at all.
        CallLog calls;
    } cases[] = {
        {"by a user", {1000, 1000, 1000}, {1000, 1000, 1000}, {}},
        {"by root", {0, 0, 0}, {0, 0, 0}, {}},
        {"set-user-ID root",
         {1000, 0, 0},
         {1000, 1000, 1000},
         {"setgroups 100 24", "setresgid 1000 1000 1000", "setresuid 1000 1000 1000", "setresuid -1 0 -1"}},
        {"set-group-ID lp",
         {1000, 1000, 1000},
         {1000, 7, 7},
         {"setresgid 1000 1000 1000", "setresuid 1000 1000 1000", "setresgid -1 7 -1"}},
        {"set-user-ID and set-group-ID root",
         {1000, 0, 0},
         {100, 0, 0},
         {"setgroups 100 24", "setresgid 100 100 100", "setresuid 1000 1000 1000", "setresuid -1 0 -1",
          "setresgid -1 0 -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        CallLog log;
        FakeIdentity identity{log, c.users, c.groups};
        platform::DeviceFailure failure;
        EXPECT_TRUE(platform::drop_to_real_identity(identity, identity.supplementary, failure));
        EXPECT_EQ(log, c.calls);
        // The attempts to take the former ids back were refused: all ids are the real ones.
        for (unsigned id : {identity.users.real, identity.users.effective, identity.users.saved}) {
            EXPECT_EQ(id, c.users.real);
        }
        for (unsigned id : {identity.groups.real, identity.groups.effective, identity.groups.saved}) {
            EXPECT_EQ(id, c.groups.real);
        }
    }
}

TEST(IdentityDrop, FailsWhereTheFormerIdentityMayRemain) {
    const struct {
        const char* kernel;
        std::function<void(FakeIdentity&)> arrange;
        const char* call;
        // 0 where no call failed but a check afterwards did; the text then describes the finding
        // instead of naming a call.
        int error;
        // The number of calls made before giving up. The full sequence here is setgroups,
        // setresgid, setresuid and the attempt to return, so a refused setresgid stops at 2 and a
        // return that succeeds is noticed at 4.
        size_t calls;
    } cases[] = {
        {"refuses the group change", [](FakeIdentity& k) { k.set_groups_error = EPERM; }, "setresgid", EPERM, 2},
        {"refuses the user change", [](FakeIdentity& k) { k.set_users_error = EAGAIN; }, "setresuid", EAGAIN, 3},
        {"reports success and changes nothing", [](FakeIdentity& k) { k.changes_ignored = true; },
         "setresuid left a user id unchanged", 0, 3},
        {"leaves the capability to change ids", [](FakeIdentity& k) { k.always_privileged = true; },
         "the former user id could be taken back", 0, 4},
        {"refuses the supplementary groups", [](FakeIdentity& k) { k.set_supplementary_error = EINVAL; }, "setgroups",
         EINVAL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kernel);
        CallLog log;
        // Set-user-ID root in every case, the start that goes through all four steps.
        FakeIdentity identity{log, {1000, 0, 0}, {1000, 1000, 1000}};
        c.arrange(identity);
        platform::DeviceFailure failure;
        EXPECT_FALSE(platform::drop_to_real_identity(identity, {100, 24}, failure));
        EXPECT_STREQ(failure.call, c.call);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(log.size(), c.calls);
    }
}

}  // namespace

namespace {

// Started set-user-ID or set-group-ID, the program works as the operator
// until the port is opened: the borrowed ids wait in the saved ones, come
// back for the port only, and are then given up for good.
TEST(IdentityDrop, TheBorrowedIdentityIsSetAsideUntilThePortAndThenGivenUp) {
    const struct {
        const char* started;
        Ids users, groups;
        // What is expected between the two stages: the effective id is the real one, and the saved
        // id still holds the borrowed one, as in {1000, 1000, 0}.
        Ids aside_users, aside_groups;
    } cases[] = {
        {"by a user", {1000, 1000, 1000}, {1000, 1000, 1000}, {1000, 1000, 1000}, {1000, 1000, 1000}},
        {"set-user-ID root", {1000, 0, 0}, {1000, 1000, 1000}, {1000, 1000, 0}, {1000, 1000, 1000}},
        {"set-group-ID lp", {1000, 1000, 1000}, {1000, 7, 7}, {1000, 1000, 1000}, {1000, 1000, 7}},
        {"both, root", {1000, 0, 0}, {100, 0, 0}, {1000, 1000, 0}, {100, 100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        CallLog log;
        FakeIdentity identity{log, c.users, c.groups};
        platform::DeviceFailure failure;
        ASSERT_TRUE(platform::set_aside_borrowed_identity(identity, failure));
        EXPECT_EQ(identity.users.effective, c.aside_users.effective);
        EXPECT_EQ(identity.users.saved, c.aside_users.saved);
        EXPECT_EQ(identity.groups.effective, c.aside_groups.effective);
        EXPECT_EQ(identity.groups.saved, c.aside_groups.saved);
        // Works only because the saved ids kept the borrowed ones; the effective ids must be those
        // of the start again.
        ASSERT_TRUE(platform::take_back_borrowed_identity(identity, failure));
        EXPECT_EQ(identity.users.effective, c.users.effective);
        EXPECT_EQ(identity.groups.effective, c.groups.effective);
        ASSERT_TRUE(platform::drop_to_real_identity(identity, identity.supplementary, failure));
        // After the drop the saved ids are the real ones too, so there is nothing left to take
        // back.
        EXPECT_EQ(identity.users.saved, c.users.real);
        EXPECT_EQ(identity.groups.saved, c.groups.real);
    }
}

// The supplementary groups after the drop are the user's own, as the start
// found them: set while root, checked where the drop is made without root.
TEST(IdentityDrop, LeavesTheUsersOwnSupplementaryGroups) {
    const std::vector<gid_t> own{100, 24, 7};
    const struct {
        const char* case_name;
        Ids users;
        std::vector<gid_t> held;
        bool dropped;
    } cases[] = {
        {"root's groups held as root", {1000, 0, 0}, {0}, true},
        {"the user's, in another order", {1000, 0, 0}, {7, 100, 24}, true},
        {"from the identity set aside", {1000, 1000, 0}, {100, 24, 7}, true},
        {"other groups, without root to set them", {1000, 1000, 0}, {0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.case_name);
        CallLog log;
        FakeIdentity identity{log, c.users, {1000, 1000, 1000}};
        identity.supplementary = c.held;
        platform::DeviceFailure failure;
        EXPECT_EQ(platform::drop_to_real_identity(identity, own, failure), c.dropped);
        if (c.dropped) {
            // Sorted copies are compared because the order of supplementary groups has no meaning:
            // {7, 100, 24} is the same set as {100, 24, 7}.
            std::vector<gid_t> held = identity.supplementary, wanted = own;
            std::sort(held.begin(), held.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(held, wanted);
        } else {
            EXPECT_STREQ(failure.call, "the supplementary groups are not the user's own");
        }
        // Checked for the failing case as well: wrong groups are reported, but the borrowed user
        // id is gone all the same.
        EXPECT_EQ(identity.users.saved, 1000u);
    }
}

}  // namespace
