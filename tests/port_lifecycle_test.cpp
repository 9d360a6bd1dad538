// One lifecycle over every printer-port backend: open and claim, an 8255
// register write and a read cycle through the bridge, release, and the lines
// as the backend leaves them. A new backend gets a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "hardware/port_bridge.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/fake_port_devices.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/virtual_clock.h"

namespace {

using fakes::CallLog;

constexpr uint16_t DATA = 0x378, CONTROL = 0x37A;
constexpr uint8_t DIRECTION_BIT = 0x20;  // control bit 5: 1 releases the PC's data lines
constexpr uint8_t STROBE_BITS = 0x03;    // STROBE and AUTO FEED: 1 asserts them

// The PC's side of the cable: its data and control registers, and whether
// its data lines are turned around.
struct Lines {
    uint8_t data;
    uint8_t control;
    bool reversed;
};

// The stand-ins for every backend's hardware; a row uses its own.
struct Machine {
    CallLog log;
    fakes::FakePpdev ppdev{log};
    fakes::FakeIoPorts io{log};
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board{clock};
};

bool logged(const Machine& m, const std::string& line) {
    return std::find(m.log.begin(), m.log.end(), line) != m.log.end();
}

// The simulated board is the backend itself: the program holds it without owning it.
class BoardPort final : public platform::PrinterPort {
public:
    explicit BoardPort(simulator::SimulatedProgrammer& board) : board_(board) {}
    void write(uint16_t io_address, uint8_t value) override { board_.write(io_address, value); }
    uint8_t read(uint16_t io_address) override { return board_.read(io_address); }

private:
    simulator::SimulatedProgrammer& board_;
};

// A backend's port with what its run's start opened for it: the port given
// back first, then the opening, as a run ends.
template <typename Opening, typename Claimed>
class StartedPort final : public platform::PrinterPort {
public:
    StartedPort(std::unique_ptr<Opening> opening, std::unique_ptr<Claimed> port)
        : opening_(std::move(opening)), port_(std::move(port)) {}
    ~StartedPort() override { port_.reset(); }
    void write(uint16_t io_address, uint8_t value) override { port_->write(io_address, value); }
    uint8_t read(uint16_t io_address) override { return port_->read(io_address); }

private:
    std::unique_ptr<Opening> opening_;
    std::unique_ptr<Claimed> port_;
};

struct Backend {
    const char* name;
    // The lines before the program: the claim's 0Ch under ppdev; with direct
    // I/O the control register as the hardware reads it, its two unused top
    // bits 1 (CCh).
    Lines found;
    void (*find)(Machine&, const Lines&);
    // Opens and claims the port; null when it cannot.
    std::unique_ptr<platform::PrinterPort> (*open)(Machine&);
    bool (*claimed)(const Machine&);
    bool (*released)(const Machine&);
    Lines (*lines)(Machine&);
    // What the read cycle of port A gives after 5Ah was written to it: bare
    // registers read back the FFh of the cycle, the board its 8255's latch.
    uint8_t read_back;
    // A real port is the machine's, and goes back to it as it was found; the
    // simulated one lives only as long as the run, resting as the run left it.
    bool gives_lines_back;
};

const Backend BACKENDS[] = {
    {"ppdev", {0x3C, 0x0C, false},
     [](Machine& m, const Lines& found) { m.ppdev.data = found.data, m.ppdev.control = found.control; },
     [](Machine& m) -> std::unique_ptr<platform::PrinterPort> {
         platform::DeviceFailure failure;
         auto opening = platform::PpdevOpening::open(m.ppdev, "/dev/parport0", failure);
         auto port = opening ? platform::PpdevPort::claim(m.ppdev, *opening, failure) : nullptr;
         if (!port) return nullptr;
         return std::make_unique<StartedPort<platform::PpdevOpening, platform::PpdevPort>>(std::move(opening),
                                                                                           std::move(port));
     },
     [](const Machine& m) { return logged(m, "PPEXCL") && logged(m, "PPCLAIM") && !logged(m, "PPRELEASE"); },
     [](const Machine& m) {
         const size_t n = m.log.size();
         return n >= 3 && m.log[n - 3] == "PPRELEASE" && m.log[n - 2] == "close 7" && m.log[n - 1] == "close 8";
     },
     [](Machine& m) { return Lines{m.ppdev.data, m.ppdev.control, m.ppdev.reversed}; }, 0xFF, true},
    {"direct I/O", {0x3C, 0xCC, false},
     [](Machine& m, const Lines& found) { m.io.data = found.data, m.io.control = found.control; },
     [](Machine& m) -> std::unique_ptr<platform::PrinterPort> {
         platform::DeviceFailure failure;
         auto grant = platform::IoPortGrant::gain(m.io, 0x378, 0x77A, failure);
         if (!grant) return nullptr;
         auto port = platform::IopermPort::take(m.io, *grant);
         return std::make_unique<StartedPort<platform::IoPortGrant, platform::IopermPort>>(std::move(grant),
                                                                                           std::move(port));
     },
     [](const Machine& m) { return logged(m, "ioperm 378 3 1") && !logged(m, "ioperm 378 3 0"); },
     [](const Machine& m) { return m.log.back() == "ioperm 378 3 0"; },
     [](Machine& m) { return Lines{m.io.data, m.io.control, (m.io.control & DIRECTION_BIT) != 0}; }, 0xFF, true},
    {"simulator", {0x3C, 0x0C, false},
     [](Machine& m, const Lines& found) { m.board.write(DATA, found.data), m.board.write(CONTROL, found.control); },
     [](Machine& m) -> std::unique_ptr<platform::PrinterPort> { return std::make_unique<BoardPort>(m.board); },
     [](const Machine&) { return true; }, [](const Machine&) { return true; },
     [](Machine& m) {
         const uint8_t control = m.board.read(CONTROL);
         return Lines{m.board.read(DATA), control, (control & DIRECTION_BIT) != 0};
     },
     0x5A, false},
};

TEST(PortLifecycle, EachBackendOpensCyclesAndGivesTheLinesBackAsItFoundThem) {
    for (const Backend& backend : BACKENDS) {
        // A run that ends between bus cycles, and one broken off in a read
        // cycle with the PC's data lines let go.
        for (const bool broken_off : {false, true}) {
            SCOPED_TRACE(std::string(backend.name) + (broken_off ? ", broken off in a read cycle" : ""));
            if (broken_off && !backend.gives_lines_back) continue;
            Machine machine;
            const Lines found = backend.found;
            backend.find(machine, found);

            std::unique_ptr<platform::PrinterPort> port = backend.open(machine);
            ASSERT_NE(port, nullptr);
            EXPECT_TRUE(backend.claimed(machine));

            fakes::RecordingSpeaker speaker{machine.clock};
            fakes::ScriptedTerminal terminal;
            platform::install({port.get(), &machine.clock, &speaker, &terminal});
            WRITE_8255('D', MODE_ALL_OUTPUTS);
            WRITE_8255('A', 0x5A);
            EXPECT_EQ(READ_PORT_A(), backend.read_back);
            if (broken_off) port->write(CONTROL, SELECT_PORT_A + DATA_LINES_RELEASED);
            platform::install({});

            port.reset();
            EXPECT_TRUE(backend.released(machine));
            const Lines left = backend.lines(machine);
            EXPECT_FALSE(left.reversed);
            EXPECT_EQ(left.control & STROBE_BITS, 0);
            if (backend.gives_lines_back) {
                EXPECT_EQ(left.data, found.data);
                EXPECT_EQ(left.control, found.control);
            }
        }
    }
}

}  // namespace
