// The protocol checker catches each breach it claims to, on one small wrong
// sequence each, and stays silent on the cell operations done right.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/tones.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/seam.h"
#include "tests/support/program_rig.h"

namespace {

using fakes::ProgramRig;

struct Breach {
    const char* rule;
    std::function<void()> prepare;  // right so far
    std::function<void()> offend;   // the one wrong step
};

void all_outputs() { WRITE_8255('D', 0x80); }

TEST(ProtocolChecker, EachRuleFiresOnceAtTheWrongStep) {
    const Breach breaches[] = {
        {simulator::RULE_PULSE_WITH_PORT_A_INPUT, [] { WRITE_8255('D', 0x90); }, [] { PULSE_WRITE(); }},
        {simulator::RULE_PULSE_WHILE_BUSY, [] { all_outputs(); PULSE_WRITE(); }, [] { PULSE_WRITE(); }},
        {simulator::RULE_PULSE_TOO_SHORT, all_outputs,
         [] {
             WRITE_8255('D', 0x0D);
             WRITE_8255('D', 0x0C);
         }},
        {simulator::RULE_STROBE_TOO_SHORT, all_outputs,
         [] {
             // A port B write without the 1 ms pause.
             PORT_WRITE(0x37A, 12);
             PORT_WRITE(0x378, 0x05);
             PORT_WRITE(0x37A, 13);
             PORT_WRITE(0x37A, 12);
         }},
        {simulator::RULE_TWO_DATA_DRIVERS, all_outputs, [] { WRITE_8255('D', 0x0B); }},
        {simulator::RULE_ADDRESS_MOVED_DURING_PULSE, [] { all_outputs(); WRITE_8255('D', 0x0D); },
         [] { WRITE_8255('B', 0x01); }},
        {simulator::RULE_MODE_NOT_0, [] {}, [] { WRITE_8255('D', 0xA0); }},  // group A mode 1
        {simulator::RULE_MODE_NOT_0, [] {}, [] { WRITE_8255('D', 0xC0); }},  // group A mode 2
        {simulator::RULE_MODE_NOT_0, [] {}, [] { WRITE_8255('D', 0x84); }},  // group B mode 1
    };
    for (const Breach& breach : breaches) {
        SCOPED_TRACE(breach.rule);
        ProgramRig rig;
        ASSERT_EQ(rig.call(breach.prepare), ProgramRig::NOT_ENDED);
        ASSERT_TRUE(rig.programmer.violations().empty());
        const uint64_t before = rig.clock.now_us();
        ASSERT_EQ(rig.call(breach.offend), ProgramRig::NOT_ENDED);
        const auto& violations = rig.programmer.violations();
        ASSERT_EQ(violations.size(), 1u);
        EXPECT_EQ(violations[0].rule, breach.rule);
        EXPECT_FALSE(violations[0].detail.empty());
        EXPECT_GT(violations[0].time_us, before);
        EXPECT_LE(violations[0].time_us, rig.clock.now_us());
    }
}

// A strobe lasts from its start, whatever the other lines do meanwhile: a
// data register write in the middle of a strobe of 1 ms breaks no rule.
TEST(ProtocolChecker, AStrobeIsTimedFromItsStartThroughOtherWritesMeanwhile) {
    ProgramRig rig;
    rig.call([] {
        all_outputs();
        PORT_WRITE(0x37A, 12);
        PORT_WRITE(0x378, 0x05);
        PORT_WRITE(0x37A, 13);  // port B's strobe up
        PLATFORM_PAUSE_US(600);
        PORT_WRITE(0x378, 0x05);  // the same byte again, the strobe still up
        PLATFORM_PAUSE_US(600);
        PORT_WRITE(0x37A, 12);
    });
    for (const auto& v : rig.programmer.violations()) ADD_FAILURE() << v.rule << ": " << v.detail;
}

TEST(ProtocolChecker, DetailsSayWhatWasWrong) {
    ProgramRig rig;
    rig.call([] {
        all_outputs();
        WRITE_8255('D', 0x0D);
        WRITE_8255('D', 0x0C);
    });
    ASSERT_EQ(rig.programmer.violations().size(), 1u);
    EXPECT_EQ(rig.programmer.violations()[0].detail, "high for 1004 us");
}

TEST(ProtocolChecker, TheCellOperationsDoneRightRecordNothing) {
    ProgramRig rig;
    const int status = rig.call([] {
        all_outputs();
        WRITE_EAROM(0x10, 0x3C);
        if (READ_EAROM(0x10) != 0x3C) END_PROGRAM(99);
        HOLD_ON_CHIP(0x7FF);
        PAUSE_MS(500);  // the screen waits
        HOLD_ON_CHIP(0x7FE);
        WRITE_EAROM(0x7FF, 0x00);
        WRITE_EAROM(0x7FF, 0x01);  // a second write right away waits for the chip
        if (READ_EAROM(0x7FF) != 0x01) END_PROGRAM(99);
    });
    EXPECT_EQ(status, ProgramRig::NOT_ENDED);
    EXPECT_EQ(rig.programmer.writes_stored(), 3);
    for (const auto& v : rig.programmer.violations()) ADD_FAILURE() << v.rule << ": " << v.detail;
}

}  // namespace
