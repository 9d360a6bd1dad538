// The printer-port backends of build/earom with the kernel faked at their
// boundary: every register access of the 8255 bridge becomes the right ioctl
// (ppdev) or port instruction (direct I/O) with the right value.
#include <gtest/gtest.h>

#include <cstring>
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

// Both backends, opened on their fakes, behind one interface.
struct Backend {
    const char* name;
    std::function<std::string(const RegisterAccess&)> line;
    CallLog log;
    fakes::FakePpdev ppdev{log};
    fakes::FakeIoPorts io{log};
    std::unique_ptr<platform::PrinterPort> port;

    Backend(const char* name, bool use_ppdev)
        : name(name), line(use_ppdev ? ppdev_line : ioperm_line) {
        platform::DeviceFailure failure;
        if (use_ppdev) {
            port = platform::PpdevPort::open(ppdev, "/dev/parport0", failure);
        } else {
            port = platform::IopermPort::open(io, failure);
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
    }
}

TEST(PortBackends, TheBridgeCyclesReachTheKernelInTheirOrder) {
    const std::vector<RegisterAccess> expected{
        // WRITE_8255('D', 80h)
        {true, CONTROL, 0x04}, {true, DATA, 0x80}, {true, CONTROL, 0x05}, {true, CONTROL, 0x04},
        // READ_PORT_A(): FFh reads back from bare registers
        {true, DATA, 0xFF}, {true, CONTROL, 0x08}, {true, CONTROL, 0x0A}, {false, DATA, 0xFF},
        {true, CONTROL, 0x08}, {true, CONTROL, 0x04},
        // WAIT_READY() on a ready chip
        {false, STATUS, 0x80}};

    for (const auto& backend : both_backends()) {
        SCOPED_TRACE(backend->name);
        fakes::VirtualClock clock;
        fakes::RecordingSpeaker speaker{clock};
        fakes::ScriptedTerminal terminal;
        platform::install({backend->port.get(), &clock, &speaker, &terminal});

        WRITE_8255('D', 0x80);
        EXPECT_EQ(READ_PORT_A(), 0xFF);
        WAIT_READY();

        CallLog expected_log;
        for (const RegisterAccess& access : expected) expected_log.push_back(backend->line(access));
        EXPECT_EQ(backend->log, expected_log);
    }
}

TEST(PpdevPort, OpensClaimsExclusivelyAndGivesThePortBack) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    platform::DeviceFailure failure;
    auto port = platform::PpdevPort::open(ppdev, "/dev/parport0", failure);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(log, (CallLog{"open /dev/parport0", "PPEXCL", "PPCLAIM"}));
    log.clear();
    port.reset();
    EXPECT_EQ(log, (CallLog{"PPRELEASE", "close 7"}));
}

TEST(PpdevPort, AFailedOpeningNamesTheCallAndItsErrorAndClosesWhatItOpened) {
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
        {0, PPEXCL, EBUSY, "PPEXCL", EBUSY, {"open /dev/parport0", "PPEXCL fails", "close 7"}},
        {0, PPCLAIM, ENXIO, "PPCLAIM", ENXIO, {"open /dev/parport0", "PPEXCL", "PPCLAIM fails", "close 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        CallLog log;
        fakes::FakePpdev ppdev{log};
        ppdev.open_error = c.open_error;
        if (c.failing_request != 0) ppdev.errors[c.failing_request] = c.request_error;
        platform::DeviceFailure failure;
        EXPECT_EQ(platform::PpdevPort::open(ppdev, "/dev/parport0", failure), nullptr);
        EXPECT_STREQ(failure.call, c.call);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(log, c.log);
    }
}

TEST(PpdevPort, APortLostDuringTheRunEndsItWithOneLineNamingTheCall) {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    platform::DeviceFailure failure;
    auto port = platform::PpdevPort::open(ppdev, "/dev/parport0", failure);
    ppdev.errors[PPWDATA] = EIO;
    try {
        port->write(DATA, 0x12);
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
    platform::DeviceFailure failure;
    auto port = platform::IopermPort::open(io, failure);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(log, CallLog{"ioperm 378 3 1"});
    // An address the permission does not cover never reaches inb (it would fault).
    EXPECT_EQ(port->read(0x37B), 0xFF);
    EXPECT_EQ(log.size(), 1u);
    port.reset();
    EXPECT_EQ(log, (CallLog{"ioperm 378 3 1", "ioperm 378 3 0"}));

    log.clear();
    io.ioperm_error = EPERM;
    EXPECT_EQ(platform::IopermPort::open(io, failure), nullptr);
    EXPECT_STREQ(failure.call, "ioperm");
    EXPECT_EQ(failure.error, EPERM);
}

}  // namespace
