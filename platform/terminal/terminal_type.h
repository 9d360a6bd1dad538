// What the terminfo database says about the terminal named by TERM.
#pragma once

namespace platform {

// True when the terminal's type is known and it can place its cursor, so that
// a full screen can be drawn on it. False with TERM unset or unknown, and for
// a terminal such as "dumb" that can only write lines.
bool terminal_can_draw_screens(int output_fd);

}  // namespace platform
