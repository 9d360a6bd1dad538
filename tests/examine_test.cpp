// Examine: ranges in blocks of 16 and one address at a time, after the range
// checks, on a chip burned from the example file.
#include <gtest/gtest.h>

#include "tests/support/program_rig.h"

using fakes::ProgramRig;
using fakes::row_text;

namespace {

// The example image: byte i is (7i + 3) mod 256 for i below 224.
int example_byte(int address) { return (address * 7 + 3) & 0xFF; }

std::string address_line(int address, int data, const char* hex_data, const char* hex_address) {
    return " ADDRESS = >" + std::to_string(address) + "<  DATA = >" + std::to_string(data) +
           "<    HEX DATA = " + hex_data + "    HEX ADDR = " + hex_address;
}

// A rig whose chip holds the example, and whose next run is a menu session.
struct Examine : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(rig.run({"examples/counter.hex"}), 0);
        rig.clear_records();
    }
    // Choice C with these typed lines, then Q at the menu.
    int examine(const std::vector<std::string>& lines) {
        rig.keyboard.line("C");
        for (const std::string& line : lines) rig.keyboard.line(line);
        rig.keyboard.line("Q");
        return rig.run();
    }
    const SCREEN_IMAGE& screen_at_read(size_t index) { return rig.keyboard.screens_at_reads.at(index); }
    ProgramRig rig;
};

TEST_F(Examine, ZeroToFInBlocksIsOneScreenOf16LinesThenTheClosingScreen) {
    // Reads: menu, start, end, mode, the block's Enter, the closing Enter, menu.
    EXPECT_EQ(examine({"0", "F", "B", "", ""}), 0);
    const SCREEN_IMAGE& block = screen_at_read(4);
    EXPECT_EQ(row_text(block, 1), address_line(0, 3, "3", "0"));
    EXPECT_EQ(row_text(block, 2), address_line(1, 10, "A", "1"));
    EXPECT_EQ(row_text(block, 16), address_line(15, example_byte(15), "6C", "F"));
    EXPECT_EQ(row_text(block, 17), "Enter to display next 16 addresses.");
    EXPECT_EQ(row_text(block, 18), "");
    const SCREEN_IMAGE& closing = screen_at_read(5);
    EXPECT_EQ(fakes::screen_text(closing), " Hit Enter to return to menu.\n");
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST_F(Examine, ZeroTo10InBlocksTakesTwoScreens) {
    EXPECT_EQ(examine({"0", "10", "b", "", ""}), 0);
    EXPECT_EQ(row_text(screen_at_read(4), 17), "Enter to display next 16 addresses.");
    EXPECT_EQ(fakes::screen_text(screen_at_read(5)),
              address_line(16, example_byte(16), "73", "10") + "\n Hit Enter to return to menu.\n");
}

TEST_F(Examine, SingleStepHoldsTheAddressAndReadEnableOnTheChipWhileThePromptWaits) {
    struct Held {
        uint8_t mode;
        bool read_enable;
        int address;
    };
    std::vector<Held> held;
    rig.keyboard.at_each_line_read = [&] {
        held.push_back({rig.programmer.mode_word(), rig.programmer.read_enable(), rig.programmer.address_on_pins()});
    };
    EXPECT_EQ(examine({"7FF", "7ff", "S", "", ""}), 0);
    const SCREEN_IMAGE& step = screen_at_read(4);
    EXPECT_EQ(fakes::screen_text(step), address_line(2047, 255, "FF", "7FF") +
                                            "\nData and addr on chip, Enter to display next address.\n");
    ASSERT_GE(held.size(), 5u);
    EXPECT_EQ(held[4].mode, 0x90);
    EXPECT_TRUE(held[4].read_enable);
    EXPECT_EQ(held[4].address, 2047);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST_F(Examine, SingleStepShowsOneAddressAScreenAndAFollowingWriteIsSafe) {
    EXPECT_EQ(examine({"E0", "E2", "s", "", "", "", ""}), 0);
    EXPECT_EQ(row_text(screen_at_read(4), 1), address_line(224, 'E', "45", "E0"));
    EXPECT_EQ(row_text(screen_at_read(5), 1), address_line(225, 'A', "41", "E1"));
    EXPECT_EQ(row_text(screen_at_read(6), 1), address_line(226, 'R', "52", "E2"));
    // The hold is still on when the menu comes back; a fill right after it
    // must give the data lines back to the 8255 before its first write.
    rig.keyboard.line("D").line("3C").line("Q");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.programmer.cell(0), 0x3C);
    EXPECT_EQ(rig.programmer.cell(2047), 0x3C);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST_F(Examine, AStartAboveTheEndOffersReentryOrReturn) {
    // A: the screen is cleared and both addresses and the mode are asked again.
    EXPECT_EQ(examine({"10", "5", "B", "A", "3", "3", "B", ""}), 0);
    const std::string& t = rig.keyboard.transcript;
    EXPECT_NE(t.find("B\nERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS.\n"
                     "Enter an 'A' to reenter addresses, Enter a 'Q' to quit.\nA\n"
                     " Enter starting hex address to read EAROM.\n"),
              std::string::npos);
    const SCREEN_IMAGE& again = screen_at_read(5);
    EXPECT_EQ(fakes::column_of(again, 20, "Enter starting hex address to read EAROM."), 11);
    EXPECT_EQ(row_text(again, 1), "");
    EXPECT_EQ(row_text(screen_at_read(8), 1), address_line(3, example_byte(3), "18", "3"));

    // Anything but A returns to the menu at once.
    for (const char* answer : {"Q", "x"}) {
        rig.clear_records();
        EXPECT_EQ(examine({"10", "5", "B", answer}), 0) << answer;
        EXPECT_EQ(rig.keyboard.transcript.find(" ADDRESS = >"), std::string::npos);
    }
}

TEST_F(Examine, AnAddressPastTheChipHoweverTypedIsRefusedWithItsMessage) {
    // Each address is taken whole, not cut to 16 bits: 10000 is not 0, nor
    // 8000 below 0. A start past the chip is larger than any end on it.
    const struct {
        const char* start;
        const char* end;
        const char* message;
    } cases[] = {
        {"0", "800", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"800", "800", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"0", "8000", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"0", "FFFF", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"0", "10000", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"0", "1000000000", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"10000", "10010", "ERROR, ENDING ADDRESS LARGER THAN MAX ROM SIZE."},
        {"10000", "F", "ERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS."},
        {"8000", "5", "ERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS."},
        {"FFFF", "7FF", "ERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS."},
        {"1000000000", "7FF", "ERROR, STARTING ADDRESS LARGER THAN ENDING ADDRESS."},
    };
    for (const auto& c : cases) {
        rig.clear_records();
        EXPECT_EQ(examine({c.start, c.end, "B", "Q"}), 0) << c.start << " " << c.end;
        EXPECT_NE(rig.keyboard.transcript.find(std::string("B\n") + c.message +
                                               "\nEnter an 'A' to reenter addresses, Enter a 'Q' to quit.\nQ\n"),
                  std::string::npos)
            << c.start << " " << c.end << "\n" << rig.keyboard.transcript;
        EXPECT_EQ(rig.keyboard.transcript.find(" ADDRESS = >"), std::string::npos) << c.start << " " << c.end;
        EXPECT_EQ(rig.keyboard.keys_left(), 0u) << c.start << " " << c.end;
    }
}

TEST_F(Examine, TheModeQuestionRepeatsAndWarningsComeAfterIt) {
    EXPECT_EQ(examine({"1G", "11", "x", "", "ignored", "B", ""}), 0);
    const std::string& t = rig.keyboard.transcript;
    const std::string mode_question =
        " Single Step or Display 16 Byte Blocks ?\n Enter   S (single-step)   or   B (block-mode)\n";
    EXPECT_NE(t.find(mode_question + "x\n Input an 'S' or 'B' only you idiot ....... \n" + mode_question + "\nignored\n" +
                     " Input an 'S' or 'B' only you idiot ....... \n" + mode_question + "B\n" +
                     "INVALID HEX CHAR IN CONVERT_TO_INT STRING.\n"),
              std::string::npos)
        << t;
    // 1G is 16 (the G a position of its own): one line for address 16 to 17.
    EXPECT_NE(t.find(address_line(17, example_byte(17), "7A", "11")), std::string::npos);
}

}  // namespace
