// build/earom's printer port: opened at the run's start, ppdev where
// /dev/parport0 exists and direct I/O where it does not, claimed at the first
// register access, and one line of advice where no port can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files/posix_files.h"
#include "platform/printer_port/lazy_printer_port.h"
#include "platform/printer_port/run_ports.h"
#include "programs/program_run.h"
#include "tests/support/fake_port_devices.h"
#include "tests/support/faked_files.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/virtual_clock.h"

namespace {

using fakes::CallLog;
using fakes::FakeIdentity;

// The faked kernels behind a run's ports, logging into one log; a machine
// whose kernel lists no printer port. A user's own run unless set otherwise.
struct Machine {
    // Declared first because the fakes below are built on it, and members are initialised in
    // declaration order. One shared log is what lets a test compare the order of calls across
    // ppdev, port I/O and /dev.
    CallLog log;
    FakeIdentity identity{log, {1000, 1000, 1000}, {1000, 1000, 1000}};
    fakes::FakePpdev ppdev{log};
    fakes::FakeIoPorts io{log};
    fakes::FakeDeviceNodes nodes{log, identity};
    fakes::FakeInventory inventory;
    // Built from the fakes above, so it has to follow them. The two roots do not exist, so no base
    // counts as listed by the kernel; that is why D010h gets no ECP register in the tests below.
    platform::PortMachine machine{ppdev, io, identity, nodes, inventory, {"/nonexistent/proc", "/nonexistent/sys"}};
    platform::RunPorts ports;
    // Stays null until start() has run. As the last member it is destroyed first, while the opened
    // ports, the fakes and the log still exist.
    std::unique_ptr<platform::LazyPrinterPort> port;

    // Call it before start(), which is where the device is opened. ENOENT on the default port
    // leads on to direct I/O; on a port named by path it does not.
    void without_ppdev_node() { ppdev.open_error = ENOENT; }
    // The run's start: its one port opened (the default unless named).
    void start(const platform::PortRequest& request = {}) {
        // An open or ioperm error set in a fake does not show in failure() here: the run still
        // starts, and the error comes out at the first register access. The ASSERT returns from
        // the function it stands in, so start() has to return void.
        ports = platform::open_ports_of_run({request}, machine, identity.supplementary);
        ASSERT_EQ(ports.failure(), "");
        port = std::make_unique<platform::LazyPrinterPort>(*ports.port(request));
    }

    // The message of the failure that the next access throws.
    std::string failure_of_an_access() {
        // Any register access would do, as the first one claims the port. Only PlatformUnavailable
        // is caught, so another exception still fails the test, and an access that succeeds gives
        // a text that matches no expected message.
        try {
            port->write(0x37A, 0x04);
        } catch (const platform::PlatformUnavailable& failure) {
            return failure.message;
        }
        return "(no failure)";
    }
};

TEST(PortChoice, TheDeviceIsOpenedAtTheStartAndClaimedAtTheFirstRegisterAccess) {
    Machine machine;
    machine.start();
    // A device that opens is logged twice at the start, one that fails only once, as the tests
    // without a node show. No claim is logged yet.
    EXPECT_EQ(machine.log, (CallLog{"open /dev/parport0", "open /dev/parport0"}));
    machine.log.clear();
    machine.port->write(0x37A, 0x04);
    // PPEXCL has to come before PPCLAIM, since ppdev takes the wish for exclusive use only on a
    // port not yet claimed. Control and data are read before the first write goes out.
    EXPECT_EQ(machine.log, (CallLog{"PPEXCL", "PPCLAIM", "PPRCONTROL 0C", "PPRDATA 00", "PPWCONTROL 04"}));
    machine.log.clear();
    // The second access costs a single request: the claim and the first reads are not repeated.
    EXPECT_EQ(machine.port->read(0x379), 0x80);
    EXPECT_EQ(machine.log, CallLog{"PPRSTATUS 80"});
}

TEST(PortChoice, WithoutTheDeviceNodeDirectIoIsGrantedAtTheStartAndTheRegistersTakenAtTheFirstAccess) {
    Machine machine;
    machine.without_ppdev_node();
    machine.identity.users = {0, 0, 0};
    machine.start();
    // The log gives ioperm's base in hex, its count and 1 for grant: 378 with 3 covers 378h to
    // 37Ah, and 77A with 1 covers the single ECP register at 378h + 402h.
    EXPECT_EQ(machine.log, (CallLog{"open /dev/parport0", "ioperm 378 3 1", "ioperm 77A 1 1"}));
    machine.log.clear();
    machine.port->write(0x37A, 0x04);
    // 77Ah reads FFh, and the right to it is then given back (the closing 0) before 37Ah is
    // written. The three registers of the port keep their grant.
    EXPECT_EQ(machine.log, (CallLog{"inb 378 00", "inb 37A 0C", "inb 77A FF", "ioperm 77A 1 0", "outb 37A 04"}));
}

TEST(PortChoice, NoPortGivesOneLineOfWhatWasTriedWhyAndWhatToDo) {
    // strerror may reuse its buffer on the next call, so each text is copied into a string at
    // once. Asking the library for the words keeps the test independent of how it phrases them.
    const std::string enoent = std::strerror(ENOENT), enosys = std::strerror(ENOSYS), eperm = std::strerror(EPERM),
                      eacces = std::strerror(EACCES), enxio = std::strerror(ENXIO);
    // A zero in any of the three error columns means that step succeeds. Only ENOENT from the open
    // leads to direct I/O; with EACCES the node is there, so ioperm is not tried and the advice is
    // about the group alone.
    const struct {
        const char* machine;
        int open_error;
        unsigned long failing_request;
        int ioperm_error;
        std::string message;
        bool ioperm_tried;
    } cases[] = {
        {"no ppdev, a kernel without ioperm", ENOENT, 0, ENOSYS,
         "No printer port: open /dev/parport0: " + enoent + "; ioperm 378h-37Ah: " + enosys +
             ". Load parport_pc and ppdev (modprobe parport_pc ppdev) and join group lp.",
         true},
        {"no ppdev, not root", ENOENT, 0, EPERM,
         "No printer port: open /dev/parport0: " + enoent + "; ioperm 378h-37Ah: " + eperm +
             " (direct port I/O needs root). Load parport_pc and ppdev (modprobe parport_pc ppdev) and join group "
             "lp.",
         true},
        {"not in group lp", EACCES, 0, 0,
         "No printer port: open /dev/parport0: " + eacces + ". Join group lp (usermod -aG lp NAME, then log in again).",
         false},
        {"port held by another program, or absent", 0, PPCLAIM, 0,
         "No printer port: PPCLAIM /dev/parport0: " + enxio +
             ". If another program has the port to itself, let it end first; otherwise this machine has no printer "
             "port there.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Machine machine;
        machine.ppdev.open_error = c.open_error;
        // Zero stands for no failing request, so nothing is entered for it. PPCLAIM is the request
        // that fails here, which happens at the first access and not at the start.
        if (c.failing_request != 0) machine.ppdev.errors[c.failing_request] = ENXIO;
        machine.io.ioperm_error = c.ioperm_error;
        machine.start();
        EXPECT_EQ(machine.failure_of_an_access(), c.message);
        const bool ioperm_tried = std::find(machine.log.begin(), machine.log.end(), "ioperm 378 3 1") != machine.log.end();
        EXPECT_EQ(ioperm_tried, c.ioperm_tried);

        // Later accesses fail alike without trying again, and nothing reached a register.
        const CallLog after_first = machine.log;
        EXPECT_EQ(machine.failure_of_an_access(), c.message);
        EXPECT_THROW(machine.port->read(0x379), platform::PlatformUnavailable);
        EXPECT_EQ(machine.log, after_first);
        for (const std::string& call : machine.log) {
            // rfind with position 0 matches only at the start of the string, so this asks that no
            // call begins with one of these prefixes. PPEXCL and PPCLAIM are let through: they
            // touch no register.
            EXPECT_TRUE(call.rfind("PPW", 0) != 0 && call.rfind("PPR", 0) != 0 && call.rfind("outb", 0) != 0 &&
                        call.rfind("inb", 0) != 0)
                << call;
        }
    }
}

TEST(PortChoice, ThePortAskedForIsTheOnlyOneTriedAndItsRegistersAreUsed) {
    const struct {
        const char* port;
        platform::PortRequest request;
        CallLog log;
    } cases[] = {
        {"/dev/parport1", {"/dev/parport1", 0},
         {"open /dev/parport1", "open /dev/parport1", "PPEXCL", "PPCLAIM", "PPRCONTROL 0C", "PPRDATA 00",
          "PPWCONTROL 04"}},
        // A base this machine does not list: no ECP register is looked for.
        {"0xd010", {"", 0xD010}, {"ioperm D010 3 1", "inb D010 00", "inb D012 0C", "outb D012 04"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        Machine machine;
        // Places the faked registers at D010h for the row with a bare base. The row with a device
        // path makes no inb or outb call, so it is not affected.
        machine.io.base = 0xD010;
        machine.start(c.request);
        // Callers use the addresses of a port at 378h whatever port was opened. 37Ah is the
        // register at offset 2, so with base D010h the write arrives at D012h, and with ppdev it
        // becomes PPWCONTROL.
        machine.port->write(0x37A, 0x04);
        EXPECT_EQ(machine.log, c.log);
    }
}

TEST(PortChoice, AFailureNamesThePortTriedAndWhatToDo) {
    const std::string enoent = std::strerror(ENOENT), eperm = std::strerror(EPERM), enosys = std::strerror(ENOSYS),
                      enxio = std::strerror(ENXIO);
    // Starts with a space because it follows a finished sentence. It is expected only where a USB
    // printer exists and the machine has no parallel port; the last row has both and must not show
    // it.
    const std::string usb_hint =
        " /dev/usb/lp0 is a USB printer adapter: it passes print data, not pin levels, and cannot drive the "
        "programmer's lines.";
    const std::string load_modules =
        "Load parport_pc and ppdev (modprobe parport_pc ppdev) and join group lp.";
    const struct {
        const char* machine;
        platform::PortRequest request;
        int open_error;
        unsigned long failing_request;
        int ioperm_error;
        std::string usb_printer;
        bool parallel_port;
        std::string message;
        // Last and with a default, so that rows whose request fails with ENXIO can leave it out.
        // The rows naming something that is no parallel port give ENOTTY, the usual answer to an
        // ioctl the file does not know.
        int request_error = ENXIO;  // of the failing request
    } cases[] = {
        {"a file that is no parallel port", {"/dev/null", 0}, 0, PPEXCL, 0, "", true,
         "No printer port: PPEXCL /dev/null: " + std::string(std::strerror(ENOTTY)) +
             ". /dev/null is not a parallel port: name a port's ppdev device, /dev/parportN (ls /sys/class/parport/).",
         ENOTTY},
        {"a device that does not exist", {"/dev/parport1", 0}, ENOENT, 0, 0, "", true,
         "No printer port: open /dev/parport1: " + enoent + ". " + load_modules},
        // A name from outside drives no terminal.
        {"a device whose name holds an escape", {"/tmp/\x1b[2J", 0}, 0, PPEXCL, 0, "", true,
         "No printer port: PPEXCL /tmp/\\x1B[2J: " + std::string(std::strerror(ENOTTY)) +
             ". /tmp/\\x1B[2J is not a parallel port: name a port's ppdev device, /dev/parportN (ls /sys/class/parport/).",
         ENOTTY},
        {"a device held by another program", {"/dev/parport1", 0}, 0, PPCLAIM, 0, "", true,
         "No printer port: PPCLAIM /dev/parport1: " + enxio +
             ". If another program has the port to itself, let it end first; otherwise this machine has no printer "
             "port there."},
        {"a base, not root", {"", 0xD010}, 0, 0, EPERM, "", true,
         "No printer port: ioperm D010h-D012h: " + eperm +
             " (direct port I/O needs root). Run as root for direct port I/O, or name the port's ppdev device "
             "(/dev/parportN)."},
        {"a base, a kernel without ioperm", {"", 0x3010}, 0, 0, ENOSYS, "", true,
         "No printer port: ioperm 3010h-3012h: " + enosys +
             ". This kernel has no direct port I/O: name the port's ppdev device (/dev/parportN)."},
        {"only a USB printer adapter", {}, ENOENT, 0, ENOSYS, "/dev/usb/lp0", false,
         "No printer port: open /dev/parport0: " + enoent + "; ioperm 378h-37Ah: " + enosys + ". " + load_modules +
             usb_hint},
        {"a USB printer adapter, and a parallel port elsewhere", {"/dev/parport3", 0}, ENOENT, 0, 0, "/dev/usb/lp0",
         true, "No printer port: open /dev/parport3: " + enoent + ". " + load_modules},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        Machine machine;
        machine.ppdev.open_error = c.open_error;
        if (c.failing_request != 0) machine.ppdev.errors[c.failing_request] = c.request_error;
        machine.io.ioperm_error = c.ioperm_error;
        machine.inventory.usb_printer = c.usb_printer;
        machine.inventory.parallel_port = c.parallel_port;
        machine.start(c.request);
        EXPECT_EQ(machine.failure_of_an_access(), c.message);
        const CallLog& log = machine.log;
        // Only the port asked for was tried.
        const bool ppdev_tried = !log.empty() && log.front().rfind("open ", 0) == 0;
        // A request with io_base 0 names a device or is the default, and both begin with an open.
        // With D010h the log begins with "ioperm D010 3 1", so no device was tried first.
        EXPECT_EQ(ppdev_tried, c.request.io_base == 0);
        for (const std::string& call : log) {
            // The default request has an empty device and may go on to ioperm, so the check
            // applies only to a port named by path.
            if (!c.request.device.empty()) EXPECT_NE(call.rfind("ioperm", 0), 0u) << call;
        }
    }
}

// A terminal that notes each key read into the machine's log.
class LoggingTerminal final : public platform::Terminal {
public:
    // Keeps references only, so the keyboard and the log must outlive this object. Every call is
    // passed on to the keyboard, which holds the transcript and the scripted keys.
    LoggingTerminal(fakes::ScriptedTerminal& keyboard, CallLog& log) : keyboard_(keyboard), log_(log) {}
    void show(const SCREEN_IMAGE& screen) override { keyboard_.show(screen); }
    void put_character(uint8_t character) override { keyboard_.put_character(character); }
    void put_line_end() override { keyboard_.put_line_end(); }
    int read_key() override {
        // Logged before the key is fetched, into the same log as the port calls, so a test can see
        // whether and when the program waited for a key.
        log_.push_back("key read");
        return keyboard_.read_key();
    }
    void discard_typeahead() override { keyboard_.discard_typeahead(); }

private:
    fakes::ScriptedTerminal& keyboard_;
    CallLog& log_;
};

struct ProgramOnMachine {
    // The machine and the keyboard stand before the terminal, and the clock before the speaker,
    // because the later ones are built from them.
    Machine machine;
    fakes::VirtualClock clock;
    fakes::RecordingSpeaker speaker{clock};
    fakes::ScriptedTerminal keyboard;
    LoggingTerminal terminal{keyboard, machine.log};
    platform::PosixFiles files;

    int run(std::vector<const char*> arguments) {
        // The port is opened here, so errors must be set in the fakes before run() is called. The
        // program name is then put in front, as argv[0], in this function's own copy of the
        // arguments.
        machine.start();
        arguments.insert(arguments.begin(), "earom");
        return RUN_PROGRAM_ON({machine.port.get(), &clock, &speaker, &terminal, &files}, int(arguments.size()),
                              arguments.data());
    }
};

TEST(PortChoice, TheProgramWithoutAPortWritesItsFirstLineAndTheReasonAndEndsWithStatus1) {
    ProgramOnMachine program;
    program.machine.without_ppdev_node();
    program.machine.io.ioperm_error = ENOSYS;
    EXPECT_EQ(program.run({}), 1);
    // The first line is out before the reason because the port fails only at its first register
    // access, which comes after that line is shown.
    EXPECT_EQ(program.keyboard.transcript, "Initializing 8255 .................\nNo printer port: open /dev/parport0: " +
                                               std::string(std::strerror(ENOENT)) + "; ioperm 378h-37Ah: " +
                                               std::strerror(ENOSYS) +
                                               ". Load parport_pc and ppdev (modprobe parport_pc ppdev) and join "
                                               "group lp.\n");
    // One attempt at each way to a port and no "key read": the program ends without trying again
    // and without waiting for the user.
    EXPECT_EQ(program.machine.log, (CallLog{"open /dev/parport0", "ioperm 378 3 1"}));
}

TEST(PortChoice, SelfTestOnTheNamedPortTurnsTheLinesAroundAndFindsNo8255BehindABarePort) {
    // A ppdev port with nothing on it: its data register reads back its own FFh.
    // The port is the one --port names, as build/earom's main builds it.
    Machine machine;
    // A reference, so the checks at the end see the calls made after this point.
    const CallLog& log = machine.log;
    const std::vector<const char*> argv{"earom", "--port=/dev/parport2", "--self-test"};
    const app::CommandLine line = app::parse_command_line(int(argv.size()), argv.data(), app::Executable::earom);
    machine.start(line.port);
    fakes::VirtualClock clock;
    fakes::RecordingSpeaker speaker{clock};
    fakes::FakedFiles files;
    // The terminal is null, as the self-test takes no part of its output or input through it here;
    // the result is read from standard error and the exit status.
    EXPECT_EQ(RUN_PROGRAM_ON({machine.port.get(), &clock, &speaker, nullptr, &files}, line), 1);
    EXPECT_EQ(files.standard_error,
              "earom: no 8255 answers: every read gives FFh whatever was written; check that the cable is plugged in "
              "at both ends and that the board has power\n");
    // ASSERT and not EXPECT, because with fewer than four entries the range built next would run
    // past the end of the log.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(CallLog(log.begin(), log.begin() + 4),
              (CallLog{"open /dev/parport2", "open /dev/parport2", "PPEXCL", "PPCLAIM"}));
    const auto count = [&](const char* line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(count("PPRDATA FF"), 4);  // the four probe reads
    // PPDATADIR 1 turns the data lines to input and 0 back to output, so equal counts show that
    // each of the four probe reads was followed by a return to output.
    EXPECT_EQ(count("PPDATADIR 1"), 4);
    EXPECT_EQ(count("PPDATADIR 0"), 4);
    // Bit 5 (20h) of the control register is the direction bit. Control 04h with it set would be
    // logged as "PPWCONTROL 24", which this search finds; the direction has to go through
    // PPDATADIR instead.
    for (const std::string& call : log) EXPECT_EQ(call.find("PPWCONTROL 2"), std::string::npos) << call;
}

}  // namespace
