/*
 * Converts between characters and their UTF-8 bytes, and decides which characters may be shown as
 * text. To read one, the lead byte gives the length, the gathered bytes are decoded, and the
 * result is then tested for being printable.
 */
#include "platform/terminal/utf8_text.h"

#include <langinfo.h>
#include <wctype.h>

#include <clocale>
#include <cstring>

namespace platform {

int utf8_encode(char32_t character, char out[4]) {
    if (character < 0x80) {
        out[0] = char(character);
        return 1;
    }
    if (character < 0x800) {
        out[0] = char(0xC0 | (character >> 6));
        out[1] = char(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        out[0] = char(0xE0 | (character >> 12));
        out[1] = char(0x80 | ((character >> 6) & 0x3F));
        out[2] = char(0x80 | (character & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (character >> 18));
    out[1] = char(0x80 | ((character >> 12) & 0x3F));
    out[2] = char(0x80 | ((character >> 6) & 0x3F));
    out[3] = char(0x80 | (character & 0x3F));
    return 4;
}

// C0h and C1h could only begin overlong forms, and F5h upward would pass 10FFFFh. ASCII gives 0 as
// well.
int utf8_sequence_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

long utf8_decode(const uint8_t* bytes, int length) {
    if (length < 2 || length != utf8_sequence_length(bytes[0])) return -1;
    // The shift leaves the lead byte's payload: 1Fh, 0Fh or 07h for lengths 2 to 4. E2 82 AC goes
    // 2h, 82h, 20ACh.
    long character = bytes[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return -1;
        character = (character << 6) | (bytes[i] & 0x3F);
    }
    // Indexed by length: E0 80 80 decodes to 0, below 800h, and is refused as overlong.
    constexpr long SHORTEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < SHORTEST[length] || character > 0x10FFFF) return -1;
    if (character >= 0xD800 && character <= 0xDFFF) return -1;
    return character;
}

bool printable_character(char32_t character) {
    if (character < 0xA0) return false;
    // Direction controls would rearrange the text around them on the screen.
    const bool reorders = character == 0x061C || character == 0x200E || character == 0x200F ||
                          (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
    if (reorders) return false;
    // The classes of the C library's own UTF-8 locale, whatever locale the
    // program runs in.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0)) return true;
    return iswprint_l(wint_t(character), utf8) != 0;
}

bool locale_text_is_utf8() {
    // Until this call the program runs in the "C" locale, and nl_langinfo would not report the
    // user's character set.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace platform
