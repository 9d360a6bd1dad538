// The printer-port backends of build/earom with the kernel faked at their
// boundary: every register access of the 8255 bridge becomes the right ioctl
// (ppdev) or port instruction (direct I/O) with the right value.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>

#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "tests/support/fake_port_devices.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/virtual_clock.h"

namespace {

using fakes::CallLog;
using fakes::hex2;

constexpr uint16_t DATA = 0x378, STATUS = 0x379, CONTROL = 0x37A;

struct RegisterAccess {
    bool is_write;
    uint16_t address;
    uint8_t value;
};

// The log line each backend makes for one register access.
std::string ppdev_line(const RegisterAccess& a) {
    if (a.is_write) return (a.address == DATA ? "PPWDATA " : "PPWCONTROL ") + hex2(a.value);
    return (a.address == DATA ? "PPRDATA " : a.address == STATUS ? "PPRSTATUS " : "PPRCONTROL ") + hex2(a.value);
}
std::string ioperm_line(const RegisterAccess& a) {
    char address[8];
    std::snprintf(address, sizeof address, "%03X", a.address);
    return std::string(a.is_write ? "outb " : "inb ") + address + " " + hex2(a.value);
}

// The device opened, then claimed, as a run's start and its first access do.
struct ClaimedPpdev {
    platform::DeviceFailure failure;  // first: the others are made with it
    std::unique_ptr<platform::PpdevOpening> opening;
    std::unique_ptr<platform::PpdevPort> port;

    ClaimedPpdev(fakes::FakePpdev& ppdev, const char* path) : opening(platform::PpdevOpening::open(ppdev, path, failure)) {
        if (opening) port = platform::PpdevPort::claim(ppdev, *opening, failure);
    }
};

// The registers granted, then taken, likewise; the ECP register at 77Ah.
struct TakenIoPorts {
    platform::DeviceFailure failure;  // first: the others are made with it
    std::unique_ptr<platform::IoPortGrant> grant;
    std::unique_ptr<platform::IopermPort> port;

    explicit TakenIoPorts(fakes::FakeIoPorts& io, uint16_t base = 0x378, uint16_t ecp_control = 0x77A)
        : grant(platform::IoPortGrant::gain(io, base, ecp_control, failure)) {
        if (grant) port = platform::IopermPort::take(io, *grant);
    }
};

// Both backends, opened on their fakes, behind one interface.
struct Backend {
    const char* name;
    std::function<std::string(const RegisterAccess&)> line;
    CallLog log;
    fakes::FakePpdev ppdev{log};
    fakes::FakeIoPorts io{log};
    std::unique_ptr<ClaimedPpdev> claimed;
    std::unique_ptr<TakenIoPorts> taken;
    platform::PrinterPort* port;

    Backend(const char* name, bool use_ppdev)
        : name(name), line(use_ppdev ? ppdev_line : ioperm_line) {
        if (use_ppdev) {
            claimed = std::make_unique<ClaimedPpdev>(ppdev, "/dev/parport0");
            port = claimed->port.get();
        } else {
            taken = std::make_unique<TakenIoPorts>(io);
            port = taken->port.get();
        }
        log.clear();
    }
    void set_data(uint8_t value) { ppdev.data = io.data = value; }
    void set_status(uint8_t value) { ppdev.status = io.status = value; }
};

std::vector<std::unique_ptr<Backend>> both_backends() {
    std::vector<std::unique_ptr<Backend>> backends;
    backends.push_back(std::make_unique<Backend>("ppdev", true));
    backends.push_back(std::make_unique<Backend>("ioperm", false));
    return backends;
}

TEST(PortBackends, EachRegisterAccessIsOneCallWithTheRawValue) {
    // Every control value the bridge uses, and every other 4-bit one: no bit
    // of the cable's inversions is undone in software.
    std::vector<RegisterAccess> writes{{true, DATA, 0x00}, {true, DATA, 0xA5}, {true, DATA, 0xFF}};
    for (uint8_t control = 0; control < 16; ++control) writes.push_back({true, CONTROL, control});

    for (const auto& backend : both_backends()) {
        SCOPED_TRACE(backend->name);
        for (const RegisterAccess& access : writes) {
            backend->log.clear();
            backend->port->write(access.address, access.value);
            EXPECT_EQ(backend->log, CallLog{backend->line(access)});
        }
        const struct {
            uint16_t address;
            uint8_t value;
        } reads[] = {{DATA, 0x5A}, {DATA, 0x00}, {STATUS, 0x7F}, {STATUS, 0x80}, {STATUS, 0xFF}};
        for (const auto& read : reads) {
            backend->log.clear();
            if (read.address == DATA) backend->set_data(read.value);
            if (read.address == STATUS) backend->set_status(read.value);
            EXPECT_EQ(backend->port->read(read.address), read.value);
            EXPECT_EQ(backend->log, CallLog{backend->line({false, read.address, read.value})});
        }
        // The status register cannot be written.
        backend->log.clear();
        backend->port->write(STATUS, 0x55);
        EXPECT_TRUE(backend->log.empty());
        // Past the three registers nothing reaches the kernel: FFh, as from no device.
        EXPECT_EQ(backend->port->read(0x37B), 0xFF);
        EXPECT_TRUE(backend->log.empty());
    }
}

TEST(PortBackends, TheBridgeCyclesReachTheKernelInTheirOrderWithTheDirectionBit) {
    // WRITE_8255('D', 80h), READ_PORT_A() (FFh reads back from bare
    // registers), WAIT_READY() on a ready chip. ppdev gets the direction as
    // PPDATADIR, asked for only when it changes, reversed before the read
    // strobe and forward again only after the 8255 is deselected; PPWCONTROL
    // never carries bit 5. Direct I/O writes bit 5 as it is.
    const struct {
        const char* backend;
        CallLog log;
    } cases[] = {
        {"ppdev",
         {"PPWCONTROL 04", "PPWDATA 80", "PPWCONTROL 05", "PPWCONTROL 04",
          "PPWDATA FF", "PPDATADIR 1", "PPWCONTROL 08", "PPWCONTROL 0A", "PPRDATA FF", "PPWCONTROL 08",
          "PPWCONTROL 04", "PPDATADIR 0",
          "PPRSTATUS 80"}},
        {"ioperm",
         {"outb 37A 04", "outb 378 80", "outb 37A 05", "outb 37A 04",
          "outb 378 FF", "outb 37A 28", "outb 37A 2A", "inb 378 FF", "outb 37A 28", "outb 37A 04",
          "inb 379 80"}},
    };
    auto backends = both_backends();
    for (size_t i = 0; i < backends.size(); ++i) {
        Backend& backend = *backends[i];
        SCOPED_TRACE(backend.name);
        ASSERT_STREQ(cases[i].backend, backend.name);
        fakes::VirtualClock clock;
        fakes::RecordingSpeaker speaker{clock};
        fakes::ScriptedTerminal terminal;
        platform::install({backend.port, &clock, &speaker, &terminal});

        WRITE_8255('D', 0x80);
        EXPECT_EQ(READ_PORT_A(), 0xFF);
        WAIT_READY();
        EXPECT_EQ(backend.log, cases[i].log);

        // A second read cycle turns the lines around again, each way once.
        backend.log.clear();
        READ_PORT_A();
        const auto count = [&](const std::string& line) { return std::count(backend.log.begin(), backend.log.end(), line); };
        if (std::string(backend.name) == "ppdev") {
            EXPECT_EQ(count("PPDATADIR 1"), 1);
            EXPECT_EQ(count("PPDATADIR 0"), 1);
            EXPECT_FALSE(backend.ppdev.reversed);
        }
    }
}

TEST(PpdevPort, APortLeftReversedIsTurnedForwardBeforeItIsReleased) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    ClaimedPpdev device(ppdev, "/dev/parport0");
    device.port->write(CONTROL, 0x28);
    log.clear();
    device.port.reset();
    EXPECT_EQ(log, (CallLog{"PPDATADIR 0", "PPWDATA 00", "PPWCONTROL 0C", "PPRELEASE"}));
}

TEST(PpdevPort, AFailedDirectionChangeEndsTheRunWithOneLineNamingIt) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    ClaimedPpdev device(ppdev, "/dev/parport1");
    ppdev.errors[PPDATADIR] = EINVAL;
    try {
        device.port->write(CONTROL, 0x28);
        FAIL() << "no failure thrown";
    } catch (const platform::PlatformUnavailable& lost) {
        EXPECT_NE(std::string(lost.message).find("PPDATADIR on /dev/parport1: "), std::string::npos) << lost.message;
    }
}

TEST(IopermPort, AnEcpRegisterIsPutInPs2ModeForTheRunAndGivenItsOldValueBack) {
    const struct {
        const char* port;
        uint16_t base;
        uint16_t ecp_control;  // where the machine knows it, 0 for nowhere
        bool has_ecp;
        uint8_t ecp_before;
        CallLog opening, closing;
        bool mode_fixed = false;
    } cases[] = {
        {"ECP port at 378h in ECP mode", 0x378, 0x77A, true, 0x75,
         {"ioperm 378 3 1", "ioperm 77A 1 1", "inb 378 00", "inb 37A 0C", "inb 77A 75", "inb 37A 0C", "outb 77A 34",
          "inb 77A 35"},
         {"outb 378 00", "outb 37A 0C", "outb 77A 75", "ioperm 77A 1 0", "ioperm 378 3 0"}},
        // A card's ECP registers in a region of their own, as the kernel lists them.
        {"PCIe card at D010h in standard mode", 0xD010, 0xD002, true, 0x15,
         {"ioperm D010 3 1", "ioperm D002 1 1", "inb D010 00", "inb D012 0C", "inb D002 15", "inb D012 0C",
          "outb D002 34", "inb D002 35"},
         {"outb D010 00", "outb D012 0C", "outb D002 15", "ioperm D002 1 0", "ioperm D010 3 0"}},
        // The mode does not take: the register gets its old value back at once.
        {"ECP register that stays in its mode", 0x378, 0x77A, true, 0x6D,
         {"ioperm 378 3 1", "ioperm 77A 1 1", "inb 378 00", "inb 37A 0C", "inb 77A 6D", "inb 37A 0C", "outb 77A 34",
          "inb 77A 75", "outb 77A 6D", "ioperm 77A 1 0"},
         {"outb 378 00", "outb 37A 0C", "ioperm 378 3 0"}, true},
        {"no ECP register: the bus reads FFh", 0x378, 0x77A, false, 0,
         {"ioperm 378 3 1", "ioperm 77A 1 1", "inb 378 00", "inb 37A 0C", "inb 77A FF", "ioperm 77A 1 0"},
         {"outb 378 00", "outb 37A 0C", "ioperm 378 3 0"}},
        // Where no ECP register is known, nothing is asked for or read there.
        {"a base without known ECP registers", 0xD010, 0, true, 0x15, {"ioperm D010 3 1", "inb D010 00", "inb D012 0C"},
         {"outb D010 00", "outb D012 0C", "ioperm D010 3 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        CallLog log;
        fakes::FakeIoPorts io{log};
        io.base = c.base;
        io.has_ecp = c.has_ecp;
        io.ecp = c.ecp_before;
        io.ecp_mode_fixed = c.mode_fixed;
        io.ecp_address = c.ecp_control;
        TakenIoPorts taken(io, c.base, c.ecp_control);
        auto& port = taken.port;
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(log, c.opening);
        // The program's addresses land on the port's own registers.
        log.clear();
        port->write(CONTROL, 0x28);
        port->write(DATA, 0x5A);
        port->read(STATUS);
        char expected_control[24], expected_data[24], expected_status[24];
        std::snprintf(expected_control, sizeof expected_control, "outb %03X 28", c.base + 2);
        std::snprintf(expected_data, sizeof expected_data, "outb %03X 5A", c.base);
        std::snprintf(expected_status, sizeof expected_status, "inb %03X 80", c.base + 1);
        EXPECT_EQ(log, (CallLog{expected_control, expected_data, expected_status}));
        log.clear();
        port.reset();
        taken.grant.reset();
        EXPECT_EQ(log, c.closing);
        if (c.has_ecp) {
            EXPECT_EQ(io.ecp, (c.ecp_before & 0xFC) | 0x01);
        }
    }
}

TEST(IopermPort, AnAliasOfTheControlRegisterIsNotTakenForAnEcpRegister) {
    // A port decoding ten address lines shows its control register at +402h.
    struct AliasingPorts final : platform::IoPortCalls {
        CallLog log;
        uint8_t control = 0x0D;
        int ioperm(unsigned long, unsigned long, int) override { return 0; }
        void outb(uint16_t address, uint8_t value) override {
            log.push_back("outb " + std::to_string(address));
            if ((address & 0x3FF) == 0x37A) control = value;
        }
        uint8_t inb(uint16_t address) override { return (address & 0x3FF) == 0x37A ? control : 0xFF; }
    } io;
    platform::DeviceFailure failure;
    auto grant = platform::IoPortGrant::gain(io, 0x378, 0x77A, failure);
    auto port = platform::IopermPort::take(io, *grant);
    port.reset();
    EXPECT_TRUE(io.log.empty());
    EXPECT_EQ(io.control, 0x0D);
}

TEST(PpdevPort, OpensClaimsExclusivelyAndGivesThePortBack) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    ClaimedPpdev device(ppdev, "/dev/parport0");
    ASSERT_NE(device.port, nullptr);
    // Two openings, the second kept for a shared claim; the lines as the
    // claim leaves them, to be given back after a run.
    EXPECT_EQ(log, (CallLog{"open /dev/parport0", "open /dev/parport0", "PPEXCL", "PPCLAIM", "PPRCONTROL 0C",
                            "PPRDATA 00"}));
    // A port never written has nothing to give back.
    log.clear();
    device.port.reset();
    device.opening.reset();
    EXPECT_EQ(log, (CallLog{"PPRELEASE", "close 7", "close 8"}));
}

TEST(PpdevPort, WhereAnotherDriverIsRegisteredThePortIsClaimedSharedOnTheSecondOpening) {
    // lp, loaded on a desktop, makes the kernel refuse the exclusive claim; the
    // refused request stays with its opening, so the claim is made on the other.
    CallLog log;
    fakes::FakePpdev ppdev{log};
    ppdev.other_driver_registered = true;
    ClaimedPpdev device(ppdev, "/dev/parport0");
    ASSERT_NE(device.port, nullptr);
    EXPECT_EQ(log, (CallLog{"open /dev/parport0", "open /dev/parport0", "PPEXCL", "PPCLAIM refused", "PPCLAIM on 8",
                            "PPRCONTROL 0C on 8", "PPRDATA 00 on 8"}));
    log.clear();
    device.port.reset();
    EXPECT_EQ(log, (CallLog{"PPRELEASE on 8"}));
    // A second claim on the same openings (a bench's next chip) goes the same way.
    log.clear();
    device.port = platform::PpdevPort::claim(ppdev, *device.opening, device.failure);
    ASSERT_NE(device.port, nullptr);
    EXPECT_EQ(log, (CallLog{"PPEXCL", "PPCLAIM refused", "PPCLAIM on 8", "PPRCONTROL 0C on 8", "PPRDATA 00 on 8"}));
}

TEST(PpdevPort, APortLeftClaimedByAChildThatDiedIsClaimedAgain) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    platform::DeviceFailure failure;
    auto opening = platform::PpdevOpening::open(ppdev, "/dev/parport0", failure);
    ppdev.claim_left_on(opening->exclusive_descriptor());
    log.clear();
    auto port = platform::PpdevPort::claim(ppdev, *opening, failure);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(log, (CallLog{"PPEXCL", "PPCLAIM refused: already claimed", "PPRELEASE", "PPCLAIM", "PPRCONTROL 0C",
                            "PPRDATA 00"}));
}

TEST(PpdevPort, AFailedOpeningOrClaimNamesTheCallAndItsError) {
    const struct {
        int open_error;
        unsigned long failing_request;
        int request_error;
        const char* call;
        int error;
        CallLog log;
    } cases[] = {
        {ENOENT, 0, 0, "open", ENOENT, {"open /dev/parport0"}},
        {EACCES, 0, 0, "open", EACCES, {"open /dev/parport0"}},
        {0, PPEXCL, EBUSY, "PPEXCL", EBUSY, {"open /dev/parport0", "open /dev/parport0", "PPEXCL fails"}},
        // Only the claim's ENXIO is tried again shared, not the exclusive request's.
        {0, PPEXCL, ENXIO, "PPEXCL", ENXIO, {"open /dev/parport0", "open /dev/parport0", "PPEXCL fails"}},
        // No port there, or another program has it to itself: refused shared too.
        {0, PPCLAIM, ENXIO, "PPCLAIM", ENXIO,
         {"open /dev/parport0", "open /dev/parport0", "PPEXCL", "PPCLAIM fails", "PPCLAIM fails"}},
        // Only ENXIO is the refusal of an exclusive claim.
        {0, PPCLAIM, EINTR, "PPCLAIM", EINTR, {"open /dev/parport0", "open /dev/parport0", "PPEXCL", "PPCLAIM fails"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        CallLog log;
        fakes::FakePpdev ppdev{log};
        ppdev.open_error = c.open_error;
        if (c.failing_request != 0) ppdev.errors[c.failing_request] = c.request_error;
        ClaimedPpdev device(ppdev, "/dev/parport0");
        EXPECT_EQ(device.port, nullptr);
        EXPECT_STREQ(device.failure.call, c.call);
        EXPECT_EQ(device.failure.error, c.error);
        EXPECT_EQ(log, c.log);
    }
}

// The system's own calls: a file that is no port opens, and each request on it
// fails with the kernel's error; a path that is not there does not open.
TEST(PpdevPort, TheKernelsCallsGiveMinusTheErrorOfAFileThatIsNoPort) {
    platform::PpdevCalls& calls = platform::system_ppdev_calls();
    EXPECT_EQ(calls.open_device("/nonexistent/parport0"), -ENOENT);
    const int fd = calls.open_device("/dev/null");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(calls.ioctl(fd, PPCLAIM, nullptr), -ENOTTY);
    int direction = 1;
    EXPECT_EQ(calls.ioctl_int(fd, PPDATADIR, &direction), -ENOTTY);
    calls.close_device(fd);
}

TEST(PpdevOpening, ASecondOpeningThatFailsClosesTheFirst) {
    struct SecondOpenFails final : platform::PpdevCalls {
        CallLog log;
        int opened = 0;
        int open_device(const char*) override { return ++opened == 1 ? 7 : -EMFILE; }
        int ioctl(int, unsigned long, unsigned char*) override { return 0; }
        int ioctl_int(int, unsigned long, int*) override { return 0; }
        void close_device(int fd) override { log.push_back("close " + std::to_string(fd)); }
    } calls;
    platform::DeviceFailure failure;
    EXPECT_EQ(platform::PpdevOpening::open(calls, "/dev/parport0", failure), nullptr);
    EXPECT_STREQ(failure.call, "open");
    EXPECT_EQ(failure.error, EMFILE);
    EXPECT_EQ(calls.log, CallLog{"close 7"});
}

TEST(PpdevPort, APortLostDuringTheRunEndsItWithOneLineNamingTheCall) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    ClaimedPpdev device(ppdev, "/dev/parport0");
    ppdev.errors[PPWDATA] = EIO;
    try {
        device.port->write(DATA, 0x12);
        FAIL() << "no failure thrown";
    } catch (const platform::PlatformUnavailable& lost) {
        const std::string message = lost.message;
        EXPECT_NE(message.find("PPWDATA on /dev/parport0: "), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(IopermPort, AsksForTheThreeRegistersAndGivesThemBack) {
    CallLog log;
    fakes::FakeIoPorts io{log};
    TakenIoPorts taken(io);
    ASSERT_NE(taken.port, nullptr);
    const CallLog opening{"ioperm 378 3 1", "ioperm 77A 1 1", "inb 378 00", "inb 37A 0C", "inb 77A FF", "ioperm 77A 1 0"};
    EXPECT_EQ(log, opening);
    // An address the permission does not cover never reaches inb (it would fault).
    EXPECT_EQ(taken.port->read(0x37B), 0xFF);
    EXPECT_EQ(log, opening);
    taken.port.reset();
    taken.grant.reset();
    CallLog closed = opening;
    closed.push_back("ioperm 378 3 0");
    EXPECT_EQ(log, closed);

    log.clear();
    io.ioperm_error = EPERM;
    TakenIoPorts refused(io);
    EXPECT_EQ(refused.grant, nullptr);
    EXPECT_STREQ(refused.failure.call, "ioperm");
    EXPECT_EQ(refused.failure.error, EPERM);
}

}  // namespace
