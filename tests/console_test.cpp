// The console layer over the 80 x 25 screen model: writing, wrapping,
// scrolling, attributes, typed lines, tones, the fatal report and the break key.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/break_key.h"
#include "console/keyboard.h"
#include "console/report_error.h"
#include "console/screen.h"
#include "console/tones.h"
#include "tests/support/program_rig.h"

using fakes::ProgramRig;
using fakes::row_text;

namespace {

// Columns and rows count from 1 to 80 and from 1 to 25, unlike the zero-based cells array. The
// defaulted equality is what lets EXPECT_EQ compare two positions in one step.
struct Cursor {
    int column, row;
    bool operator==(const Cursor&) const = default;
};
Cursor cursor() { return {CURRENT_SCREEN().cursor_column, CURRENT_SCREEN().cursor_row}; }

TEST(Screen, WritesWrapAtColumn80AndNumbersHaveNoPadding) {
    ProgramRig rig;
    // Six columns are left from 75 to 80, so of the ten digits "012345" stays on row 3 and "6789"
    // goes to row 4, leaving the cursor in column 5.
    MOVE_CURSOR(75, 3);
    WRITE_TEXT("0123456789");
    // Index 74 of the row's string is column 75. The comparison with "6789" below relies on
    // row_text dropping the blanks at the end of a row.
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 3).substr(74), "012345");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 4), "6789");
    EXPECT_EQ(cursor(), (Cursor{5, 4}));

    WRITE_LINE_END();
    WRITE_NUMBER(0);
    WRITE_CHAR(' ');
    WRITE_NUMBER(-32768);
    WRITE_CHAR(' ');
    WRITE_NUMBER(2147483647);
    WRITE_CHAR(' ');
    // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value
    // cannot be spelled as a plain negated int literal.
    WRITE_NUMBER(-2147483647 - 1);
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 5), "0 -32768 2147483647 -2147483648");
}

TEST(Screen, ScrollsBelowTheLastRowWithTheNewRowInTheCurrentAttribute) {
    ProgramRig rig;
    WRITE_LINE("first");
    WRITE_LINE("second");
    MOVE_CURSOR(1, 25);
    // Set after "first" and "second" are written, so only what comes later, the scrolled-in row
    // included, can carry background 1: 0x07 becomes 0x17.
    SET_TEXT_BACKGROUND(1);
    WRITE_TEXT("bottom");
    // A line end on row 25 has no row below to go to, so the contents move up by one: "first" is
    // lost, "second" reaches row 1 and "bottom" row 24.
    WRITE_LINE_END();
    const SCREEN_IMAGE& screen = CURRENT_SCREEN();
    EXPECT_EQ(row_text(screen, 1), "second");
    EXPECT_EQ(row_text(screen, 24), "bottom");
    EXPECT_EQ(row_text(screen, 25), "");
    // Index 24 is row 25. Its cells are blank, so only the attribute tells that the new row was
    // filled with the current colours and not with 0x07.
    for (const SCREEN_CELL& cell : screen.cells[24]) EXPECT_EQ(cell.attribute, 0x17);
    EXPECT_EQ(cursor(), (Cursor{1, 25}));

    // The last cell of the window: the text goes on in a new bottom row.
    MOVE_CURSOR(80, 25);
    // The x fills column 80 of row 25 and the y needs a further row, so the scroll carries x up to
    // the end of row 24 and y starts the new bottom row.
    WRITE_TEXT("xy");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 24).back(), 'x');
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 25), "y");
}

TEST(Screen, MoveCursorRefusesPositionsOutsideTheWindow) {
    ProgramRig rig;
    MOVE_CURSOR(5, 6);
    // These cover column 0, row 0, a row too large with a valid column, a column one too large,
    // and both at the top of a byte. A refused move must leave the cursor at (5, 6): it is neither
    // clamped to the edge nor half applied.
    for (const Cursor refused : {Cursor{0, 2}, Cursor{23, 0}, Cursor{30, 30}, Cursor{81, 1}, Cursor{255, 255}}) {
        MOVE_CURSOR(refused.column, refused.row);
        EXPECT_EQ(cursor(), (Cursor{5, 6}));
    }
    // The two opposite corners are valid, which pins the limits as inclusive.
    MOVE_CURSOR(80, 25);
    EXPECT_EQ(cursor(), (Cursor{80, 25}));
    MOVE_CURSOR(1, 1);
    EXPECT_EQ(cursor(), (Cursor{1, 1}));
}

TEST(Screen, AttributesFollowTheirBitRules) {
    struct Case {
        uint8_t before;
        void (*change)(uint8_t);
        uint8_t color;
        uint8_t after;
    };
    // In an attribute, bits 0 to 3 are the text colour, bits 4 to 6 the background and bit 7
    // blinking. First row traced: 0x17 keeps its background 0x10, colour 0x8F gives 0x0F, and its
    // high bits add 0x80, together 0x9F.
    const Case cases[] = {
        {0x17, SET_TEXT_COLOR, 0x8F, 0x9F},  // white, blinking; background kept
        {0x9F, SET_TEXT_COLOR, 0x00, 0x10},  // black, blinking cleared
        {0x07, SET_TEXT_COLOR, 0x1E, 0x8E},  // any high bit means blinking
        {0x07, SET_TEXT_BACKGROUND, 7, 0x77},
        {0x8F, SET_TEXT_BACKGROUND, 0x0C, 0xCF},  // only the low 3 bits of the colour
        {0x47, SET_TEXT_COLOR, 0x02, 0x42},        // every background bit kept
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        // The starting attribute is built with the setters themselves. For 0x9F, background 1 and
        // colour 0x0F give 0x1F, then the second colour call with 0xFF adds blinking and keeps the
        // background.
        SET_TEXT_BACKGROUND(uint8_t((c.before >> 4) & 7));
        SET_TEXT_COLOR(c.before & 0x0F);
        if (c.before & 0x80) SET_TEXT_COLOR(uint8_t(c.before | 0xF0));
        // An assertion that stops the test: if the setup did not reach the starting value, the
        // result of the change would mean nothing.
        ASSERT_EQ(CURRENT_ATTRIBUTE(), c.before);
        c.change(c.color);
        EXPECT_EQ(CURRENT_ATTRIBUTE(), c.after) << "color " << int(c.color);
        RESTORE_NORMAL_ATTRIBUTE();
        EXPECT_EQ(CURRENT_ATTRIBUTE(), 0x07);
    }
}

TEST(Screen, ClearFillsInTheCurrentAttributeAndHomesTheCursor) {
    ProgramRig rig;
    WRITE_LINE("text");
    MOVE_CURSOR(1, 25);
    WRITE_TEXT("the last row");
    SET_TEXT_BACKGROUND(4);
    CLEAR_SCREEN();
    EXPECT_EQ(fakes::screen_text(CURRENT_SCREEN()), "");
    // A cell in the middle that no text ever touched, so the clear must recolour blank cells too:
    // background 4 over text colour 7 is 0x47.
    EXPECT_EQ(CURRENT_SCREEN().cells[12][40].attribute, 0x47);
    EXPECT_EQ(cursor(), (Cursor{1, 1}));
}

TEST(Keyboard, ReadLineKeepsTheFirst79OfAHundredAndDiscardsTheRest) {
    ProgramRig rig;
    // The letter changes exactly at the limit, so one character kept too many or too few shows up
    // as a stray b or a missing a.
    const std::string hundred = std::string(79, 'a') + std::string(21, 'b');
    rig.keyboard.line(hundred).line("next");
    TEXT79 first, second;
    rig.call([&] {
        first = READ_LINE();
        second = READ_LINE();
    });
    EXPECT_EQ(std::string(first.characters, first.length), std::string(79, 'a'));
    EXPECT_EQ(std::string(second.characters, second.length), "next");
    // All 100 typed characters were echoed, wrapping at column 80.
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), std::string(79, 'a') + "b");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 2), std::string(20, 'b'));
}

TEST(Keyboard, TypingStopsAt126CharactersAndControlKeysNeverEnterTheLine) {
    ProgramRig rig;
    // Of 130 keys the last four are dropped at the limit of 126. Backspace leaves 125 and y makes
    // 126 again. The y lies beyond the 79 characters returned, so only the echo can prove it was
    // taken.
    rig.keyboard.type(std::string(130, 'x')).key(KEY_CODE_BACKSPACE).type("y").key(KEY_CODE_ENTER);
    rig.keyboard.type("a").key(0x03).key(0x1B).key(KEY_CODE_OTHER).key(0x09).key(0x7F).type("b").key(KEY_CODE_ENTER);
    rig.keyboard.type("abc").key(KEY_CODE_BACKSPACE).key(KEY_CODE_BACKSPACE).type("z").key(KEY_CODE_ENTER);
    TEXT79 capped, filtered, edited;
    rig.call([&] {
        capped = READ_LINE();
        filtered = READ_LINE();
        edited = READ_LINE();
    });
    EXPECT_EQ(capped.length, 79);
    // 126 typed, one deleted, one more taken: the echo shows 126 characters.
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1) + row_text(CURRENT_SCREEN(), 2), std::string(125, 'x') + "y");
    EXPECT_EQ(std::string(filtered.characters, filtered.length), "ab");
    EXPECT_EQ(std::string(edited.characters, edited.length), "az");
    // Row 4, because the capped line took rows 1 and 2 and the filtered one row 3. The erased b
    // and c must be gone from the screen as well as from the text.
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 4), "az");
}

TEST(Keyboard, ACharacterOfSeveralBytesKeepsItsBytesAndTakesOneCell) {
    // u-umlaut is the PC's 81h; the euro sign has no PC glyph: the stand-in.
    ProgramRig rig;
    // type_text gives the bytes that go into the line and the code shown in the cell. This line
    // therefore holds 1 + 2 + 3 + 1 = 7 bytes but takes 4 cells.
    rig.keyboard.type("a").type_text("\xC3\xBC", 0x81).type_text("\xE2\x82\xAC", 0xFE).type("b");
    rig.keyboard.key(KEY_CODE_ENTER);
    rig.keyboard.type_text("\xC3\xBC", 0x81).type_text("\xE2\x82\xAC", 0xFE).key(KEY_CODE_BACKSPACE).type("c");
    rig.keyboard.key(KEY_CODE_ENTER);
    TEXT79 whole, edited;
    rig.call([&] {
        whole = READ_LINE();
        edited = READ_LINE();
    });
    // The literal is split before the b because a hex escape takes in all hex digits that follow;
    // joined, the b would become part of \xAC.
    EXPECT_EQ(std::string(whole.characters, whole.length), "a\xC3\xBC\xE2\x82\xAC" "b");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), "a\x81\xFE" "b");
    // Backspace takes the whole last character, bytes and cell.
    EXPECT_EQ(std::string(edited.characters, edited.length), "\xC3\xBC" "c");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 2), "\x81" "c");
}

TEST(Keyboard, The79KeptAreCountedInBytesAsOnTheCommandLine) {
    const struct {
        int two_byte_characters;
        int ascii_after;
        bool cut;
    } cases[] = {{39, 1, false}, {39, 2, true}, {40, 0, true}};
    // With two bytes to a character, 39 and one ASCII letter make 79 bytes and just fit, a second
    // letter makes 80 and is cut, and 40 characters alone make 80 and are cut too.
    for (const auto& c : cases) {
        ProgramRig rig;
        for (int i = 0; i < c.two_byte_characters; ++i) rig.keyboard.type_text("\xC3\xA9", 0x82);
        rig.keyboard.line(std::string(size_t(c.ascii_after), 'x'));
        TEXT79 line;
        bool cut = false;
        rig.call([&] {
            line = READ_LINE();
            // Asked right after the read, since the answer concerns the line read last.
            cut = LAST_LINE_WAS_CUT();
        });
        EXPECT_EQ(cut, c.cut) << c.two_byte_characters << " + " << c.ascii_after;
        // For 40 characters the expected length is 79 of 80 bytes, so the limit can fall inside a
        // character; code that uses a cut line must not count on whole characters.
        EXPECT_EQ(line.length, std::min(79, 2 * c.two_byte_characters + c.ascii_after));
    }
}

TEST(Keyboard, BackspaceAtColumn1StepsBackToColumn80OfTheRowAbove) {
    ProgramRig rig;
    // 81 typed: the last one wrapped to row 2; two deleted: the cursor is at
    // column 80 of row 1, where the next key lands.
    rig.keyboard.type(std::string(80, 'a') + "b").key(KEY_CODE_BACKSPACE).key(KEY_CODE_BACKSPACE).line("Z");
    rig.call([] { READ_LINE(); });
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), std::string(79, 'a') + "Z");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 2), "");
}

TEST(Screen, EraseStepsBackOverTheRowStartAndNeverBeforeTheFirstCell) {
    ProgramRig rig;
    WRITE_TEXT(std::string(80, 'a').c_str());
    // Places the cursor at the start of row 2 explicitly, so the erase has to cross the row
    // boundary and blank column 80 of row 1.
    MOVE_CURSOR(1, 2);
    ERASE_LAST_CHARACTER();
    EXPECT_EQ(cursor(), (Cursor{80, 1}));
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), std::string(79, 'a'));
    // At the first cell there is nothing to step back to, so both the cursor and the text of row 1
    // stay as they were.
    MOVE_CURSOR(1, 1);
    ERASE_LAST_CHARACTER();
    EXPECT_EQ(cursor(), (Cursor{1, 1}));
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), std::string(79, 'a'));
}

TEST(Text79, PositionsOutsideTheTextGiveNothingAndDecimalsTheirDigits) {
    const TEXT79 text = "ABCDE";
    EXPECT_EQ(TEXT_AT(text, 1), 'A');
    EXPECT_EQ(TEXT_AT(text, 5), 'E');
    EXPECT_EQ(TEXT_AT(text, 0), '\0');
    EXPECT_EQ(TEXT_AT(text, 6), '\0');
    EXPECT_EQ(TEXT_AT(text, -1), '\0');
    auto shown = [](TEXT79 t) { return std::string(t.characters, t.length); };
    EXPECT_EQ(shown(TEXT_PART(text, 1, 2)), "AB");
    // The arguments are a 1-based start and a count. Start 0 with count 3 covers positions 0, 1
    // and 2, and position 0 yields nothing but still uses up one of the count, hence "AB" and not
    // "ABC".
    EXPECT_EQ(shown(TEXT_PART(text, 0, 3)), "AB");
    EXPECT_EQ(shown(TEXT_PART(text, 4, 5)), "DE");
    // The least number of digits leaves out the sign, so -7 with 2 gives "-07", and it is capped
    // at 20, as the request for 30 shows. INT64_MIN is here because its magnitude does not fit in
    // an int64_t, so simply negating it would overflow.
    const struct {
        int64_t number;
        int least_digits;
        const char* digits;
    } decimals[] = {{5, 3, "005"}, {1234, 2, "1234"}, {-7, 2, "-07"}, {0, 1, "0"},
                    {INT64_MIN, 1, "-9223372036854775808"}, {0, 30, "00000000000000000000"}};
    for (const auto& d : decimals) {
        TEXT79 decimal;
        TEXT_APPEND_DECIMAL(decimal, d.number, d.least_digits);
        EXPECT_EQ(shown(decimal), d.digits) << d.number << ", " << d.least_digits;
    }
}

TEST(Keyboard, BackspaceOnAnEmptyLineLeavesThePromptAlone) {
    ProgramRig rig;
    WRITE_TEXT("NAME: ");
    // ERASE_LAST_CHARACTER blanks whatever stands before the cursor, prompt or not, so the line
    // reader has to ignore Backspace while nothing has been typed.
    rig.keyboard.key(KEY_CODE_BACKSPACE).line("ab");
    TEXT79 line;
    rig.call([&] { line = READ_LINE(); });
    EXPECT_EQ(std::string(line.characters, line.length), "ab");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), "NAME: ab");
}

TEST(Keyboard, CharactersOfTwoToFourBytesAreTakenUpTo126) {
    ProgramRig rig;
    // An emoji (4 bytes) is one character; a terminal's text of no or of too
    // many bytes is none. Then 130 characters of 2 bytes: 126 are taken.
    rig.keyboard.type_text("\xF0\x9F\x98\x80", 0xFE).type_text("", 0xFE).type_text("\xF0\x9F\x98\x80\x80", 0xFE);
    rig.keyboard.type("x").key(KEY_CODE_ENTER);
    // The typing limit counts characters: 126 of them are 252 bytes, far beyond the 79 bytes kept,
    // yet all 126 are echoed, 80 on row 2 and 46 on row 3.
    for (int i = 0; i < 130; ++i) rig.keyboard.type_text("\xC3\xA9", 0x82);
    rig.keyboard.key(KEY_CODE_ENTER);
    TEXT79 first, second;
    rig.call([&] {
        first = READ_LINE();
        second = READ_LINE();
    });
    EXPECT_EQ(std::string(first.characters, first.length), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 1), "\xFEx");
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 2) + row_text(CURRENT_SCREEN(), 3), std::string(126, '\x82'));
}

TEST(Keyboard, ReadAnswerOnAnEmptyLineReadsOneMoreLineAndGivesCarriageReturn) {
    ProgramRig rig;
    // The first answer meets the empty line, swallows "ignored whole" and gives a carriage return.
    // The second gives the A of "Apple" and drops the rest of that line, so the plain read that
    // follows must get "after".
    rig.keyboard.line("").line("ignored whole").line("Apple").line("after");
    char empty_answer = 0, letter = 0;
    TEXT79 rest;
    rig.call([&] {
        empty_answer = READ_ANSWER();
        letter = READ_ANSWER();
        rest = READ_LINE();
    });
    EXPECT_EQ(empty_answer, '\r');
    EXPECT_EQ(letter, 'A');
    EXPECT_EQ(std::string(rest.characters, rest.length), "after");
}

TEST(Keyboard, DataLinesKeepControlCharactersAndEndAtCtrlZ) {
    ProgramRig rig;
    // The tab that READ_LINE would drop is kept here. Ctrl-Z ends the second line without an
    // Enter, and the text before it is still returned together with the end mark.
    rig.keyboard.type(":10").key(0x09).type("x").key(KEY_CODE_ENTER).type(":00").key(0x1A).type(":ignored");
    TYPED_DATA_LINE first, second;
    rig.call([&] {
        first = READ_DATA_LINE();
        second = READ_DATA_LINE();
    });
    EXPECT_EQ(std::string(first.text.characters, first.text.length), ":10\tx");
    EXPECT_FALSE(first.data_ended);
    EXPECT_EQ(std::string(second.text.characters, second.text.length), ":00");
    EXPECT_TRUE(second.data_ended);
    // The Ctrl-Z is echoed as ^Z, and nothing typed after it.
    EXPECT_EQ(row_text(CURRENT_SCREEN(), 2), ":00^Z");
}

TEST(Keyboard, AnEndedInputEndsTheProgramAtAPromptButEndsTheDataInARecordRead) {
    ProgramRig rig;
    // The keys run out with no Enter and no Ctrl-Z. The data read returns the partial ":0" with
    // data_ended set, and NOT_ENDED shows that the program goes on.
    rig.keyboard.type(":0");
    TYPED_DATA_LINE data;
    EXPECT_EQ(rig.call([&] { data = READ_DATA_LINE(); }), ProgramRig::NOT_ENDED);
    EXPECT_TRUE(data.data_ended);
    EXPECT_EQ(std::string(data.text.characters, data.text.length), ":0");

    // The same exhausted input is fatal at a prompt, where no answer can come any more: the call
    // ends with status 1 after writing the message.
    EXPECT_EQ(rig.call([] { WAIT_FOR_ENTER(); }), 1);
    EXPECT_NE(rig.keyboard.transcript.find("\nEND OF OPERATOR INPUT.\n"), std::string::npos);
}

TEST(BreakKey, ActsAtTheNextReadDiscardingTypeAheadAndEndsWith255) {
    ProgramRig rig;
    // The two letters are read and echoed before the break is met; the line after it must be
    // thrown away, so no key is left for a later read.
    rig.keyboard.type("ab").press_break().line("typed ahead");
    EXPECT_EQ(rig.call([] { READ_LINE(); }), 255);
    EXPECT_EQ(rig.keyboard.discards, 1);
    EXPECT_EQ(rig.keyboard.keys_left(), 0u);
    EXPECT_EQ(rig.keyboard.transcript, "ab^C\n");
}

TEST(BreakKey, ANotedBreakWaitsForTheNextScreenWrite) {
    ProgramRig rig;
    // Noting a break only records the status to end with. The pause and the tone calls pass over
    // it, and the first screen write ends the run with 143 before its text appears.
    platform::note_break(143);
    PAUSE_MS(5);  // pauses do not act on it
    START_TONE(500);
    STOP_TONE();
    EXPECT_EQ(rig.call([] { WRITE_TEXT("never shown"); }), 143);
    EXPECT_EQ(rig.keyboard.transcript, "");  // the signals write nothing; "^C" is the break key's
}

TEST(BreakKey, OnlyTheBreakKeyWritesItsMark) {
    // All three statuses end the read and discard what was typed ahead; only 255 also writes "^C"
    // and a line end after the echoed letters.
    for (const int status : {255, 143, 129}) {
        ProgramRig rig;
        rig.keyboard.type("ab").press_break(status).line("typed ahead");
        EXPECT_EQ(rig.call([] { READ_LINE(); }), status);
        EXPECT_EQ(rig.keyboard.discards, 1) << status;
        EXPECT_EQ(rig.keyboard.transcript, status == 255 ? "ab^C\n" : "ab") << status;
    }
}

TEST(BreakKey, EveryScreenWriteActsOnANotedBreak) {
    // Lambdas without captures convert to plain function pointers, which lets calls with and
    // without arguments share one table. A new function that writes to the screen belongs here
    // too.
    const struct {
        const char* name;
        void (*write)();
    } writes[] = {
        {"WRITE_CHAR", [] { WRITE_CHAR('x'); }},
        {"WRITE_LINE_END", [] { WRITE_LINE_END(); }},
        {"CLEAR_SCREEN", [] { CLEAR_SCREEN(); }},
    };
    for (const auto& w : writes) {
        ProgramRig rig;
        platform::note_break(255);
        EXPECT_EQ(rig.call(w.write), 255) << w.name;
        EXPECT_EQ(rig.keyboard.transcript, "^C\n") << w.name;
    }
}

TEST(BreakKey, ABreakNotedBeforeAPromptEndsTheRunWithoutWaitingForAKey) {
    ProgramRig rig;
    rig.keyboard.line("typed ahead");
    platform::note_break(255);
    EXPECT_EQ(rig.call([] { READ_LINE(); }), 255);
    // The status alone would also be right if the break were noticed after a key came in; the
    // empty list proves that no read was started.
    EXPECT_TRUE(rig.keyboard.screens_at_reads.empty());
}

TEST(BreakKey, ABreakDuringTheWaitWinsOverTheKeyThatEndsIt) {
    // The terminal hands over Enter while the break key is noted: the line is
    // not taken (a fill would otherwise start).
    ProgramRig rig;
    rig.keyboard.line("");
    // The break arrives during the read itself, so a check made only before the wait would miss
    // it; the reader has to check again before it accepts the line.
    rig.keyboard.at_each_line_read = [] { platform::note_break(255); };
    EXPECT_EQ(rig.call([] { READ_LINE(); }), 255);
}

TEST(BreakKey, TheFirstPendingBreakWins) {
    ProgramRig rig;
    platform::note_break(255);
    platform::note_break(143);  // a SIGTERM after the break key
    // The second note must not overwrite the first, so the status is 255 and not 143.
    EXPECT_EQ(rig.call([] { WRITE_TEXT("x"); }), 255);
}

// What the terminal holds back goes out at the start of every pause, in
// the pause's own time.
TEST(Pauses, EachPauseHasTheTerminalWriteOutWhatItHolds) {
    ProgramRig rig;
    const uint64_t start = rig.clock.now_us();
    EXPECT_EQ(rig.call([] {
                  PAUSE_MS(3);
                  PAUSE_MS(1);
              }),
              ProgramRig::NOT_ENDED);
    // One write-out for each of the two pauses. The clock then shows exactly 3 + 1 ms, so writing
    // out adds nothing to the length of a pause.
    EXPECT_EQ(rig.keyboard.writes_out, 2);
    EXPECT_EQ(rig.clock.now_us() - start, 4000u);
}

TEST(Tones, BeepSoundsForTenthsOfASecondAnd18HzOrLessIsSilent) {
    ProgramRig rig;
    BEEP(500, 2);
    BEEP(2000, 1);
    START_TONE(18);
    START_TONE(0);
    START_TONE(19);
    PAUSE_MS(0);
    STOP_TONE();
    // Pairs of time in microseconds and pitch, with 0 for silence. Two tenths put the first stop
    // at 200,000 and one more tenth the second at 300,000. The tones of 18 and 0 leave no event at
    // all, and since PAUSE_MS(0) takes no time, the 19 Hz tone starts and stops at the same
    // moment.
    const std::vector<fakes::ToneEvent> expected{{0, 500}, {200'000, 0}, {200'000, 2000}, {300'000, 0},
                                                 {300'000, 19}, {300'000, 0}};
    // Stops the test on a wrong count, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(rig.speaker.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rig.speaker.events[i].time_us, expected[i].time_us) << i;
        EXPECT_EQ(rig.speaker.events[i].hertz, expected[i].hertz) << i;
    }
}

TEST(ReportError, WritesTheMessageCutTo79AsALineAndEndsWithStatus1) {
    ProgramRig rig;
    const std::string long_message(100, 'm');
    // REPORT_ERROR does not return to its caller, so the status comes from the ended run. Of the
    // 100 letters 79 are written, and the line end comes on top of that limit.
    EXPECT_EQ(rig.call([&] { REPORT_ERROR(long_message.c_str()); }), 1);
    EXPECT_EQ(rig.keyboard.transcript, std::string(79, 'm') + "\n");
}

}  // namespace
