// Hexadecimal text to integers and back.
#include <gtest/gtest.h>

#include <string>

#include "hextext/hex_conversions.h"
#include "tests/support/program_rig.h"

using fakes::ProgramRig;

namespace {

int warnings_in(const std::string& transcript) {
    int count = 0;
    // Each search starts one character past the previous match. Without that step find would
    // return the same position for ever.
    for (size_t at = 0; (at = transcript.find("INVALID HEX CHAR IN CONVERT_TO_INT STRING.\n", at)) != std::string::npos;
         ++at) {
        ++count;
    }
    return count;
}

TEST(ConvertToInt, TableOfTexts) {
    struct Case {
        const char* text;
        int16_t value;
        int warnings;
    };
    // A character that is no hex digit counts as 0 but keeps its place, and costs one warning:
    // "1G" is 1 * 16 + 0 = 16, and "12h" is 120h. The sum is cut to 16 signed bits, so "10000"
    // (65536) gives 0 and "8000" (32768) gives -32768.
    const Case cases[] = {
        {"ff", 255, 0},     {"FF", 255, 0},    {"0FF", 255, 0},   {"7FF", 2047, 0},    {"", 0, 0},
        {"G", 0, 1},        {"1G", 16, 1},     {"1 ", 16, 1},     {" 1", 1, 1},        {"-1", 1, 1},
        {"10000", 0, 0},    {"8000", -32768, 0}, {"FFFF", -1, 0}, {"1FFFF", -1, 0},    {"7fFf", 32767, 0},
        {"5a", 0x5A, 0},    {"12h", 0x120, 1}, {"\x01" "1", 1, 1},
        // From the ninth position on the weight has wrapped to 0 in 32 bits.
        {"F00000001", 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh rig for each text, so that the transcript holds the warnings of this conversion
        // alone.
        ProgramRig rig;
        int16_t value = 0;
        rig.call([&] { value = CONVERT_TO_INT(c.text); });
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(warnings_in(rig.keyboard.transcript), c.warnings) << '"' << c.text << '"';
    }
}

TEST(WholeHexValue, TableOfTexts) {
    // Not cut to 16 bits; past 31 bits it stays at the largest int32_t.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},           {"FF", 255},         {"0FF", 255},           {"7FF", 2047},
        {"1G", 16},        {" 1", 1},           {"8000", 0x8000},       {"FFFF", 0xFFFF},
        {"10000", 0x10000}, {"1005A", 0x1005A}, {"7FFFFFFF", INT32_MAX}, {"80000000", INT32_MAX},
        {"FFFF0011", INT32_MAX}, {"F00000001", INT32_MAX}, {"00000000000000000001", 1},
    };
    // Leading zeros must not count towards the limit: the text of twenty digits still gives 1,
    // while "80000000", one above INT32_MAX, is held at the limit.
    for (const auto& c : cases) EXPECT_EQ(WHOLE_HEX_VALUE(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConvertToHex, TableOfValues) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},        {10, "A"},          {15, "F"},          {16, "10"},
        {255, "FF"},     {256, "100"},       {2047, "7FF"},      {4096, "1000"},
        {0x0FFFFFFF, "FFFFFFF"},  // the largest value of seven digits
        // Beyond seven digits the powers are held wider, so the digits stay right.
        {0x10000000, "10000000"}, {0x7FFFFFFF, "7FFFFFFF"},
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        TEXT79 text;
        // NOT_ENDED shows that the conversion returned, so text was really assigned before it is
        // compared.
        EXPECT_EQ(rig.call([&] { text = CONVERT_TO_HEX(c.value); }), ProgramRig::NOT_ENDED);
        // The string is built from the stored length, so the check needs no terminator after the
        // digits.
        EXPECT_EQ(std::string(text.characters, text.length), c.text) << c.value;
    }
}

TEST(ConvertToHex, ANegativeValueEndsTheProgramWithoutShowingDigits) {
    // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int; a
    // literal of a wider type would keep the list from having one element type.
    for (const int32_t value : {-1, -16, -2048, -2147483647 - 1}) {
        ProgramRig rig;
        EXPECT_EQ(rig.call([&] { CONVERT_TO_HEX(value); }), 1) << value;
        // The whole transcript is compared, so a single digit shown before the message would fail
        // the test.
        EXPECT_EQ(rig.keyboard.transcript, " SOMETHING WRONG IN CONVERT_TO_HEX PROCEDURE..... \n") << value;
    }
}

}  // namespace
