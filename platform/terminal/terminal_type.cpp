// term.h defines a macro for every capability name; this file keeps them away
// from the rest of the terminal code.
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace platform {

bool terminal_can_draw_screens(int output_fd) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    int status = 0;
    // With a status pointer given, setupterm returns an error instead of printing a message and
    // ending the program.
    if (setupterm(nullptr, output_fd, &status) != OK) return false;
    const char* move = tigetstr("cup");
    // tigetstr answers null for a missing capability and -1 for a name that is no string
    // capability, so both are ruled out.
    const bool can = move != nullptr && move != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0 &&
                     tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return can;
}

std::string without_padding(const char* text) {
    std::string plain;
    if (text == nullptr) return plain;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            // "ab$<5>c" becomes "abc"; a "$<" that is never closed is kept as text.
            if (const char* close = std::strchr(p, '>')) {
                p = close;
                continue;
            }
        }
        plain.push_back(*p);
    }
    return plain;
}

std::string terminfo_string(const char* name) {
    const char* value = tigetstr(name);
    // The -1 must be caught here, since without_padding checks only for null.
    if (value == reinterpret_cast<char*>(-1)) return {};
    return without_padding(value);
}

}  // namespace platform
