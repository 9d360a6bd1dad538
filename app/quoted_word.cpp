/*
 * Builds the quoted text byte by byte; the cut counts bytes of the word, so an escape of four
 * characters uses up one of the 60.
 */
#include "app/quoted_word.h"

#include "hextext/hex_digits.h"

namespace app {

std::string quoted(const std::string& word) {
    std::string text = "'";
    for (size_t i = 0; i < word.size() && i < 60; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += "\\x" + hex_digits(c, 2);
        }
    }
    if (word.size() > 60) text += "...";
    return text + "'";
}

}  // namespace app
