#include "app/quoted_word.h"

namespace app {

std::string quoted(const std::string& word) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "'";
    for (size_t i = 0; i < word.size() && i < 60; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    if (word.size() > 60) text += "...";
    return text + "'";
}

}  // namespace app
