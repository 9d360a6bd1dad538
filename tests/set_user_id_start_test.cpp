// build/earom installed set-user-ID root and started by a user, on a faked
// kernel: the order of its start (the identity set aside, the settings read
// as the user, the ports checked as the user, the identity taken back, the
// ports opened, the identity given up for good), the ports it refuses
// before any is touched, and the ids it is left with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/printer_port/lazy_printer_port.h"
#include "programs/port_opening_start.h"
#include "tests/support/fake_port_devices.h"
#include "tests/support/faked_files.h"

namespace {

using fakes::CallLog;
using fakes::FakeIdentity;

// A machine with a port at 378h under ppdev (/dev/parport0, 0660 root:lp),
// and earom started set-user-ID root by user 1000, outside group lp.
struct SetUserIdStart {
    CallLog log;
    FakeIdentity identity{log, {1000, 0, 0}, {1000, 1000, 1000}};
    fakes::FakePpdev ppdev{log, &identity};
    fakes::FakeIoPorts io{log, &identity};
    fakes::FakeDeviceNodes nodes{log, identity};
    fakes::FakeInventory inventory;
    platform::PortMachine machine{ppdev, io, identity, nodes, inventory, {"/nonexistent/proc", "/nonexistent/sys"}};
    fakes::FakedFiles files;
    SettingsPlaces places{"/nonexistent/config", "/nonexistent/earom.conf"};
    StartedRun run;

    SetUserIdStart() {
        ppdev.needs_root = true;
        nodes.nodes["/dev/parport0"] = {};
        nodes.nodes["/dev/parport1"] = {};
        nodes.nodes["/root/secret"] = {"", true, 0, EACCES};
        nodes.nodes["/tmp/fifo"] = {"/tmp/fifo", false, 0};
        files.before_open = [this](const char* path) { log.push_back(std::string("read ") + path + identity.as_user()); };
    }
    // The start as build/earom's main makes it.
    int start(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "earom");
        run = start_earom_run(int(arguments.size()), arguments.data(), machine, files, places);
        return run.status;
    }
    bool all_ids_the_users() const {
        return identity.users.real == 1000 && identity.users.effective == 1000 && identity.users.saved == 1000 &&
               identity.groups.real == 1000 && identity.groups.effective == 1000 && identity.groups.saved == 1000 &&
               identity.supplementary == std::vector<gid_t>{100, 24};
    }
    bool logged(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }
};

TEST(SetUserIdStart, SetsAsideReadsSettingsAsTheUserTakesBackOpensThenGivesUpForGood) {
    SetUserIdStart earom;
    EXPECT_EQ(earom.start({"--self-test"}), -1);
    EXPECT_EQ(earom.log, (CallLog{
                             "setresuid -1 1000 0",  // set aside, at once
                             "read /nonexistent/config/earom/earom.conf as 1000",
                             "read /nonexistent/earom.conf as 1000",
                             "resolve /dev/parport0 as 1000",  // the check, as the user
                             "stat /dev/parport0 as 1000",
                             "open /dev/parport0 as 1000",  // outside group lp: refused
                             "setresuid -1 0 -1",           // taken back
                             "open /dev/parport0 as 0",
                             "open /dev/parport0 as 0",
                             "setgroups 100 24",  // given up for good
                             "setresgid 1000 1000 1000",
                             "setresuid 1000 1000 1000",
                             "setresuid -1 0 -1",  // and refused back
                         }));
    EXPECT_TRUE(earom.all_ids_the_users());
    // Only now may the terminal start; the port is claimed at its first access.
    earom.log.clear();
    platform::LazyPrinterPort port(*earom.run.ports.port({}));
    port.write(0x37A, 0x04);
    EXPECT_EQ(earom.log, (CallLog{"PPEXCL", "PPCLAIM", "PPRCONTROL 0C", "PPRDATA 00", "PPWCONTROL 04"}));
}

TEST(SetUserIdStart, DirectIoIsGrantedWithTheIdentityTakenBackAndKeptAfterItIsGivenUp) {
    SetUserIdStart earom;
    EXPECT_EQ(earom.start({"-p", "0x378", "--self-test"}), -1);
    const CallLog& log = earom.log;
    const auto at = [&](const std::string& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
    EXPECT_LT(at("setresuid -1 0 -1"), at("ioperm 378 3 1 as 0"));
    EXPECT_LT(at("ioperm 378 3 1 as 0"), at("ioperm 77A 1 1 as 0"));
    EXPECT_LT(at("ioperm 77A 1 1 as 0"), at("setresuid 1000 1000 1000"));
    EXPECT_TRUE(earom.all_ids_the_users());
    EXPECT_EQ(earom.run.ports.port({"", 0x378})->failure, "");  // granted: no failure beside it
    earom.log.clear();
    platform::LazyPrinterPort port(*earom.run.ports.port({"", 0x378}));
    port.write(0x37A, 0x04);
    EXPECT_EQ(log.back(), "outb 37A 04");
}

TEST(SetUserIdStart, AUserInGroupLpOpensTheDeviceAsTheUser) {
    SetUserIdStart earom;
    earom.ppdev.needs_root = false;
    EXPECT_EQ(earom.start({"--port=/dev/parport1", "--self-test"}), -1);
    EXPECT_TRUE(earom.logged("open /dev/parport1 as 1000"));
    for (const std::string& call : earom.log) EXPECT_EQ(call.find(" as 0"), std::string::npos) << call;
    EXPECT_TRUE(earom.all_ids_the_users());
    EXPECT_EQ(earom.run.ports.port({"/dev/parport1", 0})->failure, "");  // opened: no failure beside it
}

// Root is borrowed only where the user was refused for want of rights: a
// node with no port behind it fails as the user, and is not opened as root.
TEST(SetUserIdStart, ADeviceThatFailsForAnotherReasonIsNotOpenedAsRoot) {
    SetUserIdStart earom;
    earom.ppdev.open_error = ENXIO;
    EXPECT_EQ(earom.start({"--port=/dev/parport1", "--self-test"}), -1);
    EXPECT_TRUE(earom.logged("open /dev/parport1 as 1000"));
    EXPECT_FALSE(earom.logged("open /dev/parport1 as 0"));
    EXPECT_EQ(earom.run.ports.port({"/dev/parport1", 0})->failure.rfind("No printer port: open /dev/parport1: " +
                                                                        std::string(std::strerror(ENXIO)), 0), 0u);
}

TEST(SetUserIdStart, APortOutsideThePrinterPortsIsRefusedBeforeAnyIsTouched) {
    const struct {
        const char* port;
        const char* line;
    } cases[] = {
        {"0x3e8", "earom: 3E8h is not a printer port of this machine (the kernel lists none); only root may name "
                  "another base\n"},
        {"0xcf8", "earom: CF8h is not a printer port of this machine (the kernel lists none); only root may name "
                  "another base\n"},
        // The same words whether the path exists or not.
        {"/root/secret", "earom: /root/secret is not a printer port device (/dev/parportN)\n"},
        {"/root/absent", "earom: /root/absent is not a printer port device (/dev/parportN)\n"},
        {"/tmp/fifo", "earom: /tmp/fifo is not a printer port device (/dev/parportN)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        SetUserIdStart earom;
        EXPECT_EQ(earom.start({"-p", c.port, "--set=0=52,45,4C,34"}), 1);
        EXPECT_EQ(earom.files.standard_error, c.line);
        for (const std::string& call : earom.log) {
            EXPECT_NE(call.rfind("ioperm", 0), 0u) << call;
            EXPECT_NE(call.rfind("open ", 0), 0u) << call;
            EXPECT_EQ(call.find(" as 0"), std::string::npos) << call;
        }
        // The borrowed identity was never taken back: the one attempt is the
        // drop's own proof that it cannot be.
        EXPECT_EQ(std::count(earom.log.begin(), earom.log.end(), "setresuid -1 0 -1"), 1);
        EXPECT_EQ(earom.log.back(), "setresuid -1 0 -1");
        EXPECT_TRUE(earom.all_ids_the_users());
    }
}

TEST(SetUserIdStart, APortFromASettingsFileIsHeldToThePrinterPortsToo) {
    const std::string settings = std::string(::testing::TempDir()) + "/set-user-id-" + std::to_string(getpid()) + ".conf";
    std::FILE* file = std::fopen(settings.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("port = /root/secret\n", file);
    std::fclose(file);
    SetUserIdStart earom;
    EXPECT_EQ(earom.start({("--config=" + settings).c_str(), "--self-test"}), 1);
    std::remove(settings.c_str());
    EXPECT_EQ(earom.files.standard_error, "earom: /root/secret is not a printer port device (/dev/parportN)\n");
    EXPECT_TRUE(earom.logged("read " + settings + " as 1000"));
    for (const std::string& call : earom.log) EXPECT_NE(call.rfind("open ", 0), 0u) << call;
}

TEST(SetUserIdStart, ASetGroupIdStartIsHeldToThePrinterPortsToo) {
    SetUserIdStart earom;
    earom.identity.users = {1000, 1000, 1000};
    earom.identity.groups = {1000, 7, 7};
    EXPECT_EQ(earom.start({"-p", "/root/secret", "--self-test"}), 1);
    EXPECT_EQ(earom.files.standard_error, "earom: /root/secret is not a printer port device (/dev/parportN)\n");
    EXPECT_EQ(earom.identity.groups.saved, 1000u);
}

TEST(SetUserIdStart, EveryPortOfABenchIsOpenedBeforeTheIdentityIsGivenUp) {
    SetUserIdStart earom;
    EXPECT_EQ(earom.start({"-p", "/dev/parport0", "-p", "parport1", "-p", "0x378", "-p", "0x278", "--self-test"}), -1);
    const CallLog& log = earom.log;
    const auto dropped = std::find(log.begin(), log.end(), "setresuid 1000 1000 1000");
    for (const char* opening : {"open /dev/parport0 as 0", "open /dev/parport1 as 0", "ioperm 378 3 1 as 0",
                                "ioperm 278 3 1 as 0"}) {
        SCOPED_TRACE(opening);
        EXPECT_LT(std::find(log.begin(), log.end(), opening), dropped);
    }
    for (auto call = dropped; call != log.end(); ++call) {
        EXPECT_EQ(call->find("open "), std::string::npos) << *call;
        EXPECT_EQ(call->find("ioperm"), std::string::npos) << *call;
    }
    EXPECT_TRUE(earom.all_ids_the_users());
    // Each request finds its own port, not one that shares its device or its base.
    for (const platform::PortRequest& request : earom.run.line.ports) {
        const platform::OpenedPort* port = earom.run.ports.port(request);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->request.device, request.device);
        EXPECT_EQ(port->request.io_base, request.io_base);
    }
}

TEST(SetUserIdStart, AnIdentityThatCannotBeGivenUpEndsTheRunWithItsPortsClosed) {
    SetUserIdStart earom;
    earom.identity.always_privileged = true;
    EXPECT_EQ(earom.start({"-p", "0x378", "--self-test"}), 1);
    EXPECT_EQ(earom.files.standard_error,
              "earom: cannot give up the set-user-ID identity after opening the printer port: the former user id "
              "could be taken back; run earom as the operator, with /dev/parport0 (group lp)\n");
    // The access gained is given back; no register was touched.
    EXPECT_TRUE(earom.logged("ioperm 378 3 0"));
    EXPECT_TRUE(earom.logged("ioperm 77A 1 0"));
    for (const std::string& call : earom.log) {
        EXPECT_NE(call.rfind("outb", 0), 0u) << call;
        EXPECT_NE(call.rfind("inb", 0), 0u) << call;
    }
}

TEST(SetUserIdStart, AnIdentityThatCannotBeTakenBackEndsTheRunBeforeAnyPortNeedingIt) {
    SetUserIdStart earom;
    earom.identity.users = {1000, 1000, 0};  // set aside already
    earom.identity.set_users_error = EPERM;
    const platform::RunPorts ports =
        platform::open_ports_of_run({{"", 0x378}}, earom.machine, earom.identity.supplementary);
    EXPECT_EQ(ports.failure(), "cannot take back the set-user-ID identity to open the printer port: setresuid: " +
                                   std::string(std::strerror(EPERM)) +
                                   "; run earom as the operator, with /dev/parport0 (group lp)");
    for (const std::string& call : earom.log) EXPECT_NE(call.rfind("ioperm", 0), 0u) << call;
}

TEST(SetUserIdStart, RootMayNameAnyBaseAndItsEcpRegisterIsLeftAlone) {
    SetUserIdStart earom;
    earom.identity.users = {0, 0, 0};
    earom.identity.groups = {0, 0, 0};
    EXPECT_EQ(earom.start({"-p", "0x3e8", "--self-test"}), -1);
    EXPECT_EQ(earom.log, (CallLog{"read /nonexistent/config/earom/earom.conf as 0", "read /nonexistent/earom.conf as 0",
                                  "ioperm 3E8 3 1 as 0"}));
}

TEST(SetUserIdStart, ARunWithoutAChipGivesTheIdentityUpAndOpensNoPort) {
    for (const char* argument : {"--help", "--version", "--no-such-option"}) {
        SCOPED_TRACE(argument);
        SetUserIdStart earom;
        EXPECT_EQ(earom.start({argument}), -1);
        EXPECT_TRUE(earom.all_ids_the_users());
        for (const std::string& call : earom.log) EXPECT_EQ(call.find("open "), std::string::npos) << call;
    }
}

}  // namespace
