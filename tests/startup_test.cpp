// Start-up and the command line.
#include <gtest/gtest.h>

#include "console/break_key.h"

#include "app/startup.h"
#include "console/keyboard.h"
#include "console/window.h"
#include "records/jedec_record.h"
#include "tests/support/program_rig.h"

using fakes::changed_cells;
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

// What a run leaves behind in the values kept between calls is gone after the
// reset that starts the next run.
TEST(StartUp, TheResetPutsBackEveryProgramWideValueARunLeavesChanged) {
    struct Case {
        const char* name;
        std::function<void(ProgramRig&)> leave_behind;
        std::function<void(ProgramRig&)> expect_fresh;
    };
    const Case cases[] = {
        {"a typed line that was cut",
         [](ProgramRig& rig) {
             rig.keyboard.line(std::string(100, 'A'));
             rig.call([] { READ_LINE(); });
             ASSERT_TRUE(LAST_LINE_WAS_CUT());
         },
         [](ProgramRig&) { EXPECT_FALSE(LAST_LINE_WAS_CUT()); }},
        {"the end record of a pass",
         [](ProgramRig& rig) {
             rig.call([] { BURN_RECORD(":00000001FF"); });
             ASSERT_TRUE(END_RECORD_REACHED());
         },
         [](ProgramRig&) { EXPECT_FALSE(END_RECORD_REACHED()); }},
        {"a base set by a segment record",
         [](ProgramRig& rig) { rig.call([] { BURN_RECORD(":020000020010EC"); }); },
         [](ProgramRig& rig) {
             rig.call([] { BURN_RECORD(":0100000055AA"); });
             EXPECT_EQ(changed_cells(rig.programmer), (std::map<int, int>{{0x000, 0x55}}));
         }},
        {"a text colour",
         [](ProgramRig& rig) { rig.call([] { SET_TEXT_COLOR(0x8F); }); },
         [](ProgramRig&) { EXPECT_EQ(CURRENT_ATTRIBUTE(), 0x07); }},
        {"a break held and kept",
         [](ProgramRig& rig) {
             rig.call([&] {
                 HOLD_BREAK(true);
                 platform::note_break(255);
                 ACT_ON_BREAK();
             });
             ASSERT_EQ(BREAK_KEPT(), 255);
         },
         [](ProgramRig& rig) {
             EXPECT_EQ(BREAK_KEPT(), 0);
             platform::note_break(255);
             EXPECT_EQ(rig.call([] { ACT_ON_BREAK(); }), 255);  // not held: the break ends the run
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig dirty;
        c.leave_behind(dirty);
        ProgramRig rig;  // resets, as every run does
        c.expect_fresh(rig);
    }
}

}  // namespace
