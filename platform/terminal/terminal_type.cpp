// term.h defines a macro for every capability name; this file keeps them away
// from the rest of the terminal code.
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace platform {

bool terminal_can_draw_screens(int output_fd) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return false;
    int status = 0;
    if (setupterm(nullptr, output_fd, &status) != OK) return false;
    const char* move = tigetstr("cup");
    const bool can = move != nullptr && move != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0 &&
                     tigetflag("gn") <= 0;
    del_curterm(cur_term);
    return can;
}

}  // namespace platform
