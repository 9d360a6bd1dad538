// The full-screen terminal: the 80 x 25 screen drawn with ncurses in the
// terminal's top-left corner, on the terminal's own screen (not an alternate
// one), so that what the program last showed stays when it ends.
#pragma once

#include <memory>

#include "seam/backends.h"

namespace platform {

// The terminal on standard input and output, which must both be terminals.
// nullptr when the terminal's type is unknown (TERM unset, or not described in
// the terminfo database) or it cannot place its cursor (TERM=dumb). The terminal is given back when the object goes.
std::unique_ptr<Terminal> open_ncurses_terminal();

}  // namespace platform
