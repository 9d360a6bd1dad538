// Start-up and the command line.
#include <gtest/gtest.h>

#include "tests/support/program_rig.h"

using fakes::ProgramRig;
using fakes::row_text;

namespace {

TEST(StartUp, TwoArgumentsShowTheErrorScreenInItsColoursAndEndWithStatus2AfterEnter) {
    ProgramRig rig;
    rig.keyboard.line("");
    const int status = rig.run({"a", "b"});
    EXPECT_EQ(status, 2);

    // Both progress lines, then the two lines of the error screen.
    const SCREEN_IMAGE& screen = rig.keyboard.screen();
    EXPECT_EQ(row_text(screen, 1), "Initializing 8255 .................");
    EXPECT_EQ(row_text(screen, 2), "Initialize complete................");
    EXPECT_EQ(row_text(screen, 3), "Too many parameters passed, check parameters input.");
    EXPECT_EQ(row_text(screen, 4), "Hit enter to exit program.");
    EXPECT_EQ(screen.cells[0][0].attribute, 0x07);
    EXPECT_EQ(screen.cells[2][0].attribute, 0x70);   // black on light grey
    EXPECT_EQ(screen.cells[3][0].attribute, 0x8F);   // white, blinking
    EXPECT_EQ(screen.cells[2][60].attribute, 0x07);  // only the text itself is coloured

    // The 8255 was set to all outputs before anything else, and the Enter was
    // read only after the screen was complete.
    EXPECT_EQ(rig.writes_to(0x378), std::vector<uint8_t>{0x80});
    ASSERT_EQ(rig.keyboard.screens_at_reads.size(), 1u);
    EXPECT_EQ(row_text(rig.keyboard.screens_at_reads[0], 4), "Hit enter to exit program.");
    EXPECT_EQ(rig.keyboard.keys_left(), 0u);
}

TEST(StartUp, TheErrorScreenWaitsForEnterEvenWithManyArguments) {
    ProgramRig rig;
    EXPECT_EQ(rig.run({"a", "b", "c"}), 1);  // no Enter ever comes: the input has ended
    EXPECT_NE(rig.keyboard.transcript.find("END OF OPERATOR INPUT."), std::string::npos);
}

}  // namespace
