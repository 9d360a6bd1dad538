// The terminal's pieces that need no terminal: the PC glyphs, the attribute
// byte as curses colours, and the line terminal's reading and echo.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/plain_terminal.h"
#include "platform/terminal/screen_attributes.h"

namespace {

using platform::ScreenAttributes;

std::string utf8_of(uint8_t code) {
    char bytes[4];
    return std::string(bytes, size_t(platform::cp437_utf8(code, bytes)));
}

TEST(Cp437Glyphs, ControlCharactersDeleteAndHighBytesAreThePcGlyphs) {
    const std::vector<std::pair<uint8_t, std::string>> cases = {
        {0x00, " "},        {0x01, "\u263A"}, {0x07, "\u2022"}, {0x08, "\u25D8"}, {0x09, "\u25CB"},
        {0x0A, "\u25D9"},   {0x0D, "\u266A"}, {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"},
        {0x7F, "\u2302"},   {0x80, "\u00C7"}, {0x9B, "\u00A2"}, {0xB0, "\u2591"}, {0xC9, "\u2554"},
        {0xDB, "\u2588"},   {0xE1, "\u00DF"}, {0xE6, "\u00B5"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
        {'A', "A"},         {' ', " "},       {'~', "~"},
    };
    for (const auto& [code, glyph] : cases) EXPECT_EQ(utf8_of(code), glyph) << "code " << int(code);
}

TEST(Cp437Glyphs, NoCodeIsWrittenAsAControlByte) {
    // Neither a C0 control, DEL, nor a C1 control (80h-9Fh as a character) can
    // reach the terminal: each code is one printable character.
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = platform::cp437_glyph(uint8_t(code));
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << "code " << code;
        const std::string bytes = utf8_of(uint8_t(code));
        if (glyph >= 0x80) {
            EXPECT_GE(bytes.size(), 2u);
            for (unsigned char byte : bytes) EXPECT_GE(byte, 0x80) << "code " << code;
        }
    }
}

TEST(Cp437Glyphs, TypedGlyphsOfTheHighHalfGiveTheirCodes) {
    for (int code = 0x80; code < 0x100; ++code) {
        EXPECT_EQ(platform::cp437_high_code_of(platform::cp437_glyph(uint8_t(code))), code);
    }
    EXPECT_EQ(platform::cp437_high_code_of(U'\u263A'), -1);  // a control character's glyph
    EXPECT_EQ(platform::cp437_high_code_of(U'\u20AC'), -1);  // not in the PC's set
}

// A terminal of the given colours whose pairs are recorded.
struct RecordedPairs {
    struct Pair {
        int number, foreground, background;
    };
    std::vector<Pair> made;
    ScreenAttributes attributes(int colors, int color_pairs) {
        return ScreenAttributes(colors, color_pairs, [this](int pair, int foreground, int background) {
            made.push_back({pair, foreground, background});
            return true;
        });
    }
};

struct ExpectedLook {
    uint8_t attribute;
    int foreground;  // curses colour of the pair, -1 for pair 0
    int background;
    bool bold;
    bool blink;
};

void expect_looks(int colors, const std::vector<ExpectedLook>& table) {
    for (const ExpectedLook& expected : table) {
        RecordedPairs pairs;
        ScreenAttributes attributes = pairs.attributes(colors, 64);
        const ScreenAttributes::Look look = attributes.look(expected.attribute);
        SCOPED_TRACE(::testing::Message() << colors << " colours, attribute " << std::hex << int(expected.attribute));
        EXPECT_EQ(look.bold, expected.bold);
        EXPECT_EQ(look.blink, expected.blink);
        EXPECT_FALSE(look.reverse);
        if (expected.foreground < 0) {
            EXPECT_EQ(look.pair, 0);
            EXPECT_TRUE(pairs.made.empty());
            continue;
        }
        ASSERT_EQ(pairs.made.size(), 1u);
        EXPECT_EQ(look.pair, pairs.made[0].number);
        EXPECT_EQ(pairs.made[0].foreground, expected.foreground);
        EXPECT_EQ(pairs.made[0].background, expected.background);
    }
}

// curses colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
TEST(ScreenAttributes, AttributesOnAnEightColourTerminal) {
    expect_looks(8, {
                        {0x07, -1, -1, false, false},  // normal: the terminal's own colours
                        {0x87, -1, -1, false, true},   // normal, blinking
                        {0x70, 0, 7, false, false},    // black on light grey
                        {0x8F, 7, 0, true, true},      // white blinking: bold light grey
                        {0x01, 4, 0, false, false},    // blue
                        {0x04, 1, 0, false, false},    // red
                        {0x03, 6, 0, false, false},    // cyan
                        {0x06, 3, 0, false, false},    // brown
                        {0x0E, 3, 0, true, false},     // yellow: bold brown
                        {0x09, 4, 0, true, false},     // light blue
                        {0x08, 0, 0, true, false},     // dark grey
                        {0x17, 7, 4, false, false},    // light grey on blue
                        {0x4F, 7, 1, true, false},     // white on red
                        {0x2C, 1, 2, true, false},     // light red on green
                        {0x00, 0, 0, false, false},    // black on black stays as asked
                    });
}

TEST(ScreenAttributes, AttributesOnA256ColourTerminal) {
    expect_looks(256, {
                          {0x07, -1, -1, false, false},
                          {0x87, -1, -1, false, true},
                          {0x70, 0, 7, false, false},
                          {0x8F, 15, 0, false, true},  // bright white, blinking
                          {0x01, 4, 0, false, false},
                          {0x04, 1, 0, false, false},
                          {0x0E, 11, 0, false, false},  // yellow
                          {0x09, 12, 0, false, false},  // light blue
                          {0x0C, 9, 0, false, false},   // light red
                          {0x08, 8, 0, false, false},   // dark grey
                          {0x17, 7, 4, false, false},
                          {0x4F, 15, 1, false, false},
                          {0x61, 4, 3, false, false},  // blue on brown
                      });
}

TEST(ScreenAttributes, PairsAreMadeOnFirstNeedAndReused) {
    RecordedPairs pairs;
    ScreenAttributes attributes = pairs.attributes(8, 64);
    EXPECT_EQ(attributes.look(0x70).pair, 1);
    EXPECT_EQ(attributes.look(0x1F).pair, 2);
    EXPECT_EQ(attributes.look(0x70).pair, 1);
    EXPECT_EQ(attributes.look(0xF0).pair, 1);  // blink changes no colour
    EXPECT_EQ(attributes.look(0x17).pair, 2);  // bold light grey on blue is the pair of white on blue
    EXPECT_EQ(pairs.made.size(), 2u);
}

TEST(ScreenAttributes, NeverMoreOrHigherPairsThanTheTerminalOffers) {
    // Every foreground on every background on a terminal of 64 pairs (pairs
    // 1 to 63): the 64th combination gets pair 0, not a made-up number.
    RecordedPairs pairs;
    ScreenAttributes attributes = pairs.attributes(8, 64);
    int in_pair_zero = 0;
    for (int attribute = 0; attribute < 0x80; ++attribute) {
        if ((attribute & 0x08) != 0 || attribute == 0x07) continue;  // bold shares the pair; 07h is pair 0
        const ScreenAttributes::Look look = attributes.look(uint8_t(attribute));
        EXPECT_LT(look.pair, 64);
        if (look.pair == 0) ++in_pair_zero;
    }
    EXPECT_EQ(pairs.made.size(), 63u);
    for (const RecordedPairs::Pair& pair : pairs.made) {
        EXPECT_GE(pair.number, 1);
        EXPECT_LT(pair.number, 64);
    }
    EXPECT_EQ(in_pair_zero, 0);  // 63 combinations besides 07h: they all fit

    // One pair fewer: the last combination is drawn in the terminal's colours.
    RecordedPairs fewer;
    ScreenAttributes small = fewer.attributes(8, 3);
    EXPECT_EQ(small.look(0x70).pair, 1);
    EXPECT_EQ(small.look(0x1F).pair, 2);
    EXPECT_EQ(small.look(0x4F).pair, 0);
    EXPECT_EQ(small.look(0x70).pair, 1);
    EXPECT_EQ(fewer.made.size(), 2u);
}

TEST(ScreenAttributes, WithoutColoursALitBackgroundIsReverseVideo) {
    RecordedPairs pairs;
    ScreenAttributes attributes = pairs.attributes(0, 0);
    const std::vector<std::tuple<uint8_t, bool, bool, bool>> table = {
        // attribute, bold, blink, reverse
        {0x07, false, false, false},
        {0x70, false, false, true},
        {0x8F, true, true, false},
        {0x1E, true, false, true},
    };
    for (const auto& [attribute, bold, blink, reverse] : table) {
        const ScreenAttributes::Look look = attributes.look(attribute);
        EXPECT_EQ(look.pair, 0);
        EXPECT_EQ(look.bold, bold) << int(attribute);
        EXPECT_EQ(look.blink, blink) << int(attribute);
        EXPECT_EQ(look.reverse, reverse) << int(attribute);
    }
    EXPECT_TRUE(pairs.made.empty());
}

// The line terminal on two pipes.
class PlainTerminalOnPipes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(input_), 0);
        ASSERT_EQ(pipe(output_), 0);
        fcntl(output_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        for (int fd : {input_[0], input_[1], output_[0], output_[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    void feed(const std::string& text) {
        ASSERT_EQ(write(input_[1], text.data(), text.size()), ssize_t(text.size()));
        close(input_[1]);
        input_[1] = -1;
    }
    std::string written() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(output_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        return text;
    }
    // Reads keys to the end of the input as the console does, echoing each
    // character and line end; returns the keys in a readable form.
    std::string play(platform::PlainTerminal& terminal) {
        std::string keys;
        for (;;) {
            const int key = terminal.read_key();
            if (key == KEY_CODE_INPUT_ENDED) return keys + "<end>";
            if (key == KEY_CODE_NONE) continue;
            if (key == KEY_CODE_ENTER) {
                keys += "<enter>";
                terminal.put_line_end();
            } else {
                keys.push_back(char(key));
                terminal.put_character(uint8_t(key));
            }
        }
    }
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
};

TEST_F(PlainTerminalOnPipes, LinesEndAtLineFeedCarriageReturnOrBoth) {
    feed("a\nb\r\nc\rd\r\r\ne");
    platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::UTF8, false);
    EXPECT_EQ(play(terminal), "a<enter>b<enter>c<enter>d<enter><enter>e<end>");
    EXPECT_EQ(written(), "a\nb\nc\nd\n\ne");
}

TEST_F(PlainTerminalOnPipes, ControlCharactersAreWrittenAsGlyphsAndHighBytesAsQuestionMarks) {
    platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::UTF8, false);
    for (uint8_t code : {uint8_t(0x1B), uint8_t('['), uint8_t('2'), uint8_t('J'), uint8_t(0x9B), uint8_t(0x07),
                         uint8_t(0x7F), uint8_t(0xDB)}) {
        terminal.put_character(code);
    }
    terminal.put_line_end();
    // Held back until a key read, a pause or the end asks for it.
    EXPECT_EQ(written(), "");
    terminal.write_out();
    EXPECT_EQ(written(), "\u2190[2J?\u2022\u2302?\n");
}

TEST_F(PlainTerminalOnPipes, ATerminalThatEchoesItselfGetsNoSecondEcho) {
    // Typed keys and their line end are left out; everything else is written.
    feed("ab\n");
    platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::UTF8, true);
    terminal.put_character('>');
    EXPECT_EQ(play(terminal), "ab<enter><end>");
    terminal.put_character('x');
    terminal.put_line_end();
    terminal.write_out();
    EXPECT_EQ(written(), ">x\n");
}

TEST_F(PlainTerminalOnPipes, InAUtf8LocalePrintableUtf8PassesAndEveryOtherHighByteIsAQuestionMark) {
    const struct {
        const char* what;
        std::string bytes;
        std::string written;
    } cases[] = {
        {"letters", "\u00FCn\u00EFc\u00F8d\u00E9-\u20AC.hex", "\u00FCn\u00EFc\u00F8d\u00E9-\u20AC.hex"},
        {"four bytes", "\U0001F600", "\U0001F600"},
        {"escape", "\x1b[2J", "\u2190[2J"},
        // Not text: as a terminal shows a byte it cannot read, one "?" a byte.
        {"C1 control as UTF-8 (CSI)", "\xC2\x9B" "31m", "??31m"},
        {"8-bit CSI", "\x9B" "31m", "?31m"},
        {"right-to-left override", "\xE2\x80\xAE", "???"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"a Latin-1 name", "caf\xE9.hex", "caf?.hex"},
        {"cut short by another character", "\xC3" "a", "?a"},
        {"cut short by the line end", "\xE2\x82", "??"},
        {"DEL and a C0 control stay the PC's glyphs", "\x7F\x01", "\u2302\u263A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::UTF8, false);
            for (unsigned char byte : c.bytes) terminal.put_character(byte);
            terminal.put_line_end();
        }
        EXPECT_EQ(written(), c.written + "\n");
    }
}

TEST_F(PlainTerminalOnPipes, InOtherLocalesOnlyPrintableAsciiIsWritten) {
    platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::ASCII, false);
    for (unsigned char byte : std::string("\u00FCn.hex \x1b[2J\x07\x7F\x9B~")) terminal.put_character(byte);
    terminal.put_line_end();
    terminal.write_out();
    EXPECT_EQ(written(), "??n.hex ?[2J???~\n");
}

TEST_F(PlainTerminalOnPipes, AnOutputThatTakesNoMoreIsReportedAndNothingIsWrittenAfterIt) {
    platform::PlainTerminal terminal(input_[0], output_[1], platform::OutputText::UTF8, false);
    terminal.put_character('a');
    terminal.put_line_end();
    terminal.write_out();
    EXPECT_EQ(terminal.output_error(), 0);
    close(output_[0]);  // the reader goes
    output_[0] = -1;
    signal(SIGPIPE, SIG_IGN);
    terminal.put_character('b');
    terminal.put_line_end();
    terminal.write_out();
    EXPECT_EQ(terminal.output_error(), EPIPE);
    terminal.put_line_end();
    terminal.write_out();
    EXPECT_EQ(terminal.output_error(), EPIPE);
}

}  // namespace
