// Outside bytes as a message shows them: printable ASCII as it is, every
// other byte as \xNN, a quoted word cut after 60 bytes.
#include <gtest/gtest.h>

#include <string>

#include "seam/quoted_word.h"

namespace {

TEST(QuotedWord, EveryByteOutsidePrintableAsciiIsEscapedAndALongWordIsCut) {
    const struct {
        std::string word;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {" ~plain-text.hex", " ~plain-text.hex"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[2J\r\n\x1f", "\\x1B[2J\\x0D\\x0A\\x1F"},
        {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
        {"\u00E9", "\\xC3\\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped_bytes(c.word), c.escaped);
        EXPECT_EQ(quoted_word(c.word), "'" + c.escaped + "'");
    }
    const std::string sixty(60, 'x');
    EXPECT_EQ(quoted_word(sixty), "'" + sixty + "'");
    EXPECT_EQ(quoted_word(sixty + "y"), "'" + sixty + "...'");
    EXPECT_EQ(quoted_word(std::string(59, 'x') + "\x1b" + "z"), "'" + std::string(59, 'x') + "\\x1B...'");
    EXPECT_EQ(escaped_bytes(sixty + "y"), sixty + "y");
}

}  // namespace
