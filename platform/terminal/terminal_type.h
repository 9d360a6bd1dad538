// What the terminfo database says about the terminal named by TERM.
#pragma once

#include <string>

namespace platform {

// True when the terminal's type is known and it can place its cursor, so that
// a full screen can be drawn on it. False with TERM unset or unknown, and for
// a terminal such as "dumb" that can only write lines.
bool terminal_can_draw_screens(int output_fd);

// A terminfo string of the terminal set up now (setupterm, newterm), without
// its padding marks ($<...>); empty when the terminal lacks it.
std::string terminfo_string(const char* name);
// The same for a string already made (by tiparm): the padding marks left out.
std::string without_padding(const char* text);

}  // namespace platform
