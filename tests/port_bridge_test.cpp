// The 8255's bus cycles as printer-port accesses.
#include <gtest/gtest.h>

#include "console/screen.h"
#include "hardware/port_bridge.h"
#include "tests/support/program_rig.h"

namespace {

using fakes::PortAccess;

// A bridge on bare registers: the data register reads back what was written.
struct Bridge {
    fakes::VirtualClock clock;
    fakes::RegisterFilePort registers;
    fakes::RecordingPort port{registers, clock};
    fakes::RecordingSpeaker speaker{clock};
    fakes::ScriptedTerminal terminal;
    Bridge() {
        platform::install({&port, &clock, &speaker, &terminal});
        INITIALIZE_CONSOLE();
    }
};

constexpr uint16_t DATA = 0x378, STATUS = 0x379, CONTROL = 0x37A;

void expect_trace(const std::vector<PortAccess>& trace, const std::vector<PortAccess>& expected) {
    ASSERT_EQ(trace.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(trace[i].time_us, expected[i].time_us) << "access " << i;
        EXPECT_EQ(trace[i].address, expected[i].address) << "access " << i;
        EXPECT_EQ(trace[i].value, expected[i].value) << "access " << i;
        EXPECT_EQ(trace[i].is_write, expected[i].is_write) << "access " << i;
    }
}

TEST(Write8255, ControlWordIsSelectDataStrobeOneMillisecondRelease) {
    Bridge bridge;
    WRITE_8255('D', 0x80);
    // Each access costs 1 us of virtual time; the strobe is held for the pause.
    expect_trace(bridge.port.trace, {{1, CONTROL, 4, true}, {2, DATA, 0x80, true}, {3, CONTROL, 5, true},
                                     {1004, CONTROL, 4, true}});
}

TEST(Write8255, EachLetterSelectsItsRegisterAndOnlyTheLowByteIsWritten) {
    const struct {
        char letter;
        uint8_t select;
    } letters[] = {{'A', 8}, {'B', 12}, {'C', 0}, {'D', 4}};
    for (const auto& l : letters) {
        Bridge bridge;
        WRITE_8255(l.letter, 0x1FF);
        ASSERT_EQ(bridge.port.trace.size(), 4u);
        EXPECT_EQ(bridge.port.trace[0].value, l.select);
        EXPECT_EQ(bridge.port.trace[1].value, 0xFF);
        EXPECT_EQ(bridge.port.trace[2].value, l.select + 1);
        EXPECT_EQ(bridge.port.trace[3].value, l.select);
    }
}

TEST(Write8255, AnotherLetterWritesItsMessageAndTouchesNoRegister) {
    Bridge bridge;
    WRITE_8255('E', 0x80);
    EXPECT_TRUE(bridge.port.trace.empty());
    EXPECT_EQ(bridge.terminal.transcript, "INVALID PORT ADDR\n");
}

TEST(ReadPortA, TurnsTheDataLinesAroundReadsWithoutPauseAndLeavesControlAt4AndDataAtFF) {
    Bridge bridge;
    bridge.registers.data = 0x00;
    const int value = READ_PORT_A();
    EXPECT_EQ(value, 0xFF);  // nothing pulls the lines down on bare registers
    // Bit 5 (the PC's data lines released) is set before the read strobe and
    // cleared only after it is released.
    expect_trace(bridge.port.trace, {{1, DATA, 0xFF, true}, {2, CONTROL, 0x28, true}, {3, CONTROL, 0x2A, true},
                                     {4, DATA, 0xFF, false}, {5, CONTROL, 0x28, true}, {6, CONTROL, 4, true}});
    EXPECT_EQ(bridge.registers.control, 4);
    EXPECT_EQ(bridge.registers.data, 0xFF);
    EXPECT_EQ(bridge.clock.paused_us(), 0u);
    (void)STATUS;
}

}  // namespace
