// Fill: one typed value into every cell, each read back.
#include <gtest/gtest.h>

#include "app/fill.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/program_rig.h"

using fakes::ProgramRig;

namespace {

int cells_holding(const ProgramRig& rig, int value) {
    int count = 0;
    for (int address = 0; address < 2048; ++address) count += rig.programmer.cell(address) == value;
    return count;
}

TEST(Fill, TypedValuesFillEveryCellInExactlyThePausesAndWriteTimes) {
    const struct {
        const char* typed;
        int value;
        const char* warnings;
    } cases[] = {
        {"5a", 0x5A, ""},
        {"5A", 0x5A, ""},
        {"", 0x00, ""},
        {"FF", 0xFF, ""},
        {"000000000000000000000000000000000000000000000000000000000000000000000000000005A", 0x5A, ""},  // 79 characters, all kept,
        {"7", 0x07, ""},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        if (c.value == 0xFF) {
            for (int address = 0; address < 2048; ++address) rig.programmer.set_cell(address, 0);
        }
        rig.keyboard.line(c.typed);
        const uint64_t start = rig.clock.now_us();
        EXPECT_EQ(rig.call(FILL_EAROM), ProgramRig::NOT_ENDED) << c.typed;
        EXPECT_EQ(cells_holding(rig, c.value), 2048) << c.typed;
        EXPECT_EQ(rig.keyboard.transcript,
                  std::string("INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )\n") + c.typed + "\n" + c.warnings);
        EXPECT_TRUE(rig.programmer.violations().empty()) << c.typed;
        // Per cell: 11 ms of strobe and pulse pauses; 47 port accesses of 1 us
        // outside the chip's write cycle; and the write cycle itself, which
        // starts when the pulse falls and ends at the first poll (every 25 us:
        // 1 us access + 24 us pause) that finds the chip ready, 5000 to 5024 us
        // later.
        static_assert(simulator::EAROM_WRITE_TIME_US == 5000);
        EXPECT_GE(rig.clock.now_us() - start, 2048u * (11'000 + 47 + 5'000)) << c.typed;
        EXPECT_LT(rig.clock.now_us() - start, 2048u * (11'000 + 47 + 5'025)) << c.typed;
    }
}

TEST(Fill, AValueOutsideAByteOrWithANonHexCharacterIsRefusedBeforeTheChipIsTouched) {
    const std::string WARNING = "INVALID HEX CHAR IN CONVERT_TO_INT STRING.\n";
    const struct {
        const char* typed;
        std::string warnings;  // the conversion's, before the refusal
    } cases[] = {
        {"100", ""}, {"FFFF", ""}, {"8000", ""}, {"1FF", ""},
        // Above FF however many digits: the value is not cut to 16 bits first.
        {"10000", ""}, {"1005A", ""}, {"FFFF0011", ""}, {"100000000", ""}, {"F00000000000005A", ""},
        // A line longer than the 79 characters kept: its value is not known.
        {"0000000000000000000000000000000000000000000000000000000000000000000000000000005A", ""},
        // One typo would otherwise fill the whole chip with another value.
        {"G", WARNING}, {"1 ", WARNING}, {"5G", WARNING}, {"G5", WARNING}, {" ", WARNING}, {"x1x", WARNING + WARNING},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        rig.keyboard.line(c.typed).line("");
        EXPECT_EQ(rig.call(FILL_EAROM), ProgramRig::NOT_ENDED) << c.typed;
        EXPECT_EQ(rig.keyboard.transcript, std::string("INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )\n") +
                                               c.typed + "\n" + c.warnings +
                                               "FILL VALUE MUST BE 00 TO FF, Enter to continue.......\n\n");
        EXPECT_TRUE(rig.port.trace.empty()) << c.typed;
        EXPECT_EQ(cells_holding(rig, 0xFF), 2048) << c.typed;
        EXPECT_EQ(rig.keyboard.keys_left(), 0u) << c.typed;
    }
}

TEST(Fill, ACellThatDoesNotReadBackEndsTheFillThere) {
    ProgramRig rig;
    rig.programmer.stick_bits(3, 0x00, 0x01);
    rig.keyboard.line("00");
    EXPECT_EQ(rig.call(FILL_EAROM), 1);
    EXPECT_EQ(rig.keyboard.transcript.substr(rig.keyboard.transcript.rfind('\n', rig.keyboard.transcript.size() - 2) + 1),
              "TRY AGAIN, BAD EAROM WRITE !!!!!!!!!\n");
    for (int address = 0; address <= 3; ++address) EXPECT_EQ(rig.programmer.cell(address), 0x00) << address;
    EXPECT_EQ(rig.programmer.cell(4), 0xFF);
    EXPECT_EQ(rig.programmer.writes_stored(), 4);
}

TEST(Session, BurnVerifyExamineFillAndQuitInOneRun) {
    ProgramRig rig;
    rig.keyboard.line("A").line("examples/counter-lf.hex");
    rig.keyboard.line("B").line("examples/counter.hex").line("");
    rig.keyboard.line("C").line("E0").line("EC").line("B").line("");
    rig.keyboard.line("D").line("A5");
    rig.keyboard.line("B").line("examples/counter.hex");
    int mismatches = 32;  // the text and the zeros at the end of the image
    for (int i = 0; i < 224; ++i) mismatches += ((i * 7 + 3) & 0xFF) != 0xA5;
    for (int i = 0; i < mismatches; ++i) rig.keyboard.line("");
    rig.keyboard.line("");
    rig.keyboard.line("Q");
    EXPECT_EQ(rig.run(), 0);
    const std::string& t = rig.keyboard.transcript;
    EXPECT_NE(t.find("  N O    E R R O R S    O N    C O M P A R E ."), std::string::npos);
    EXPECT_NE(t.find(" ADDRESS = >229<  DATA = >32<    HEX DATA = 20    HEX ADDR = E5"), std::string::npos);
    EXPECT_NE(t.find("    E R R O R S    O N   C O M P A R E , (You've got problems)"), std::string::npos);
    EXPECT_EQ(cells_holding(rig, 0xA5), 2048);
    EXPECT_EQ(rig.keyboard.keys_left(), 0u);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

}  // namespace
