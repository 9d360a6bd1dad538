// The main menu: its screen, its answers, its tones and pauses.
#include <gtest/gtest.h>

#include "tests/support/program_rig.h"

using fakes::column_of;
using fakes::ProgramRig;
using fakes::row_text;

namespace {

// Events with 0 Hz mark the end of a tone, so they are dropped: events of 35, 0, 2000, 0 give {35,
// 2000}, in the order they sounded.
std::vector<int> tones_started(const ProgramRig& rig) {
    std::vector<int> tones;
    for (const fakes::ToneEvent& event : rig.speaker.events) {
        if (event.hertz != 0) tones.push_back(event.hertz);
    }
    return tones;
}

TEST(MainMenu, TheFirstScreenHasEachTextAtItsPlaceAndTheAnswerAtColumn30Row22) {
    ProgramRig rig;
    rig.keyboard.line("Q");
    EXPECT_EQ(rig.run(), 0);
    // The screen as it stood when the program first read the keyboard; at() throws if it never
    // read, which fails the test.
    const SCREEN_IMAGE& menu = rig.keyboard.screens_at_reads.at(0);
    const struct {
        int column, row;
        const char* text;
    } texts[] = {
        {20, 8, "ENTER CHOICE OF FUNCTION DESIRED."},
        {10, 12, "A : To burn EAROM from jedec file input."},
        {10, 14, "B : To verify an EAROM already burned from a file."},
        {10, 16, "C : To single step through an EAROM."},
        {10, 18, "D : To fill an EAROM with a user input byte value."},
        {10, 20, "Q : TO QUIT PROGRAM."},
    };
    int rows_with_text = 0;
    for (int row = 1; row <= 25; ++row) rows_with_text += !row_text(menu, row).empty();
    EXPECT_EQ(rows_with_text, 6);  // the progress lines were cleared away
    for (const auto& t : texts) {
        EXPECT_EQ(column_of(menu, t.row, t.text), t.column) << t.text;
        // The length check shows that nothing follows the text on its row: the Q line starts at
        // column 10 and has 20 characters, so its row must be 9 + 20 = 29 long.
        EXPECT_EQ(row_text(menu, t.row).size(), t.column - 1 + std::string(t.text).size()) << t.text;
    }
    EXPECT_EQ(menu.cursor_column, 30);
    EXPECT_EQ(menu.cursor_row, 22);
}

TEST(MainMenu, QuitEndsWithStatus0After2000HzForATenthOfASecond) {
    // Only the first letter counts, in either case, so whole words quit too.
    for (const char* answer : {"Q", "q", "quit", "Quit the program"}) {
        ProgramRig rig;
        rig.keyboard.line(answer).line("never read");
        EXPECT_EQ(rig.run(), 0) << answer;
        ASSERT_GE(rig.speaker.events.size(), 2u);
        EXPECT_EQ(rig.speaker.events[0].hertz, 2000);
        EXPECT_EQ(rig.speaker.events[1].hertz, 0);
        EXPECT_EQ(rig.speaker.events[1].time_us - rig.speaker.events[0].time_us, 100'000u);
        // The second line must stay queued whole: 10 characters and its line end, 11 keys.
        EXPECT_EQ(rig.keyboard.keys_left(), std::string("never read").size() + 1) << answer;
    }
}

TEST(MainMenu, AWrongChoiceSoundsTheLowToneThenASilentSecondAndComesBackByItself) {
    ProgramRig rig;
    // The leading blank makes this answer wrong: it is not skipped to reach the A.
    rig.keyboard.line(" A").line("Q");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_NE(rig.keyboard.transcript.find(" A\nINVALID ENTRY, Enter to continue.......\n"), std::string::npos);
    const auto& e = rig.speaker.events;
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[0].hertz, 35);
    EXPECT_EQ(e[1].hertz, 0);
    EXPECT_EQ(e[1].time_us - e[0].time_us, 800'000u);
    EXPECT_EQ(e[2].hertz, 2000);  // the Q, read right after the menu came back
    EXPECT_EQ(e[2].time_us - e[1].time_us, 1'000'000u);
    // Two reads, one for each answer: the message mentions Enter, yet no line is taken for it.
    ASSERT_EQ(rig.keyboard.screens_at_reads.size(), 2u);
    EXPECT_EQ(column_of(rig.keyboard.screens_at_reads[1], 8, "ENTER CHOICE OF FUNCTION DESIRED."), 20);
}

TEST(MainMenu, AnEmptyLineWaitsForASecondLineBeforeTheMessage) {
    ProgramRig rig;
    // The second line starts with A but must not start a burn; it only ends the wait, and the q is
    // the next choice.
    rig.keyboard.line("").line("A is ignored here").line("q");
    EXPECT_EQ(rig.run(), 0);
    const SCREEN_IMAGE& at_second_line = rig.keyboard.screens_at_reads.at(1);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(at_second_line, row).find("INVALID"), std::string::npos);
    EXPECT_NE(rig.keyboard.transcript.find("A is ignored here\nINVALID ENTRY, Enter to continue.......\n"),
              std::string::npos);
    EXPECT_EQ(tones_started(rig), (std::vector<int>{35, 2000}));
}

TEST(MainMenu, BurnExamineAndFillEndWithTheBeepAndVerifyWithout) {
    ProgramRig rig;
    // The lines are consumed in order, so each operation must take exactly its own, or a later
    // menu choice would be read as something else.
    rig.keyboard.line("a").line("missing.hex").line("");  // a burn whose file is missing
    rig.keyboard.line("b").line("missing.hex").line("");
    rig.keyboard.line("c").line("0").line("0").line("b").line("");
    rig.keyboard.line("d").line("7");
    rig.keyboard.line("q");
    EXPECT_EQ(rig.run(), 0);
    // Four operations but three tones of 500 Hz, then the 2000 Hz of quitting.
    EXPECT_EQ(tones_started(rig), (std::vector<int>{500, 500, 500, 2000}));
    // Events come in pairs, a start and its end, hence the step of 2. Writing i + 1 < size() keeps
    // the unsigned arithmetic from wrapping on an empty list.
    for (size_t i = 0; i + 1 < rig.speaker.events.size(); i += 2) {
        if (rig.speaker.events[i].hertz == 500) {
            EXPECT_EQ(rig.speaker.events[i + 1].time_us - rig.speaker.events[i].time_us, 200'000u);
        }
    }
    // The last of the 2048 cells holds the 7 typed above, so the fill ran to the end.
    EXPECT_EQ(rig.programmer.cell(2047), 7);
}

TEST(MainMenu, AFinishedBurnReturnsWithoutWaitingAndTheMenuClearsItsLines) {
    ProgramRig rig;
    // No line stands between the file name and the Q: a burn that waited for Enter would swallow
    // the Q.
    rig.keyboard.line("A").line("examples/counter.hex").line("Q");
    EXPECT_EQ(rig.run(), 0);
    // The Q was read on a fresh menu: the pass's closing lines are gone.
    const SCREEN_IMAGE& last = rig.keyboard.screens_at_reads.back();
    EXPECT_EQ(column_of(last, 8, "ENTER CHOICE OF FUNCTION DESIRED."), 20);
    // A cell from the file's data shows that the burn took place, which the menu screen alone
    // would not.
    EXPECT_EQ(rig.programmer.cell(0xE0), 'E');
}

}  // namespace
