/*
 * Turns a PC attribute byte into the pair and flags to draw with. Pair numbers are handed out from
 * 1 upward and remembered by colour combination, so one already made is reused.
 */
#include "platform/terminal/screen_attributes.h"

namespace platform {

ScreenAttributes::ScreenAttributes(int colors, int color_pairs, PairMaker make_pair)
    : colors_(colors), color_pairs_(color_pairs), make_pair_(std::move(make_pair)) {}

int ScreenAttributes::curses_color(int cga_color) {
    // Blue 1 becomes 4, red 4 becomes 1, brown 6 becomes 3, and green 2 stays.
    return (cga_color & 2) | ((cga_color & 1) << 2) | ((cga_color & 4) >> 2);
}

ScreenAttributes::Look ScreenAttributes::look(uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool bright = (foreground & 0x08) != 0;
    Look look;
    look.blink = (attribute & 0x80) != 0;

    if (colors_ < 8 || color_pairs_ < 2) {
        look.bold = bright;
        look.reverse = background != 0;
        return look;
    }
    // The blink bit is masked out, so 87h keeps pair 0 too and still blinks.
    if ((attribute & 0x7F) == 0x07) return look;  // the terminal's own colours

    int curses_foreground = curses_color(foreground & 0x07);
    if (bright) {
        if (colors_ >= 16) {
            curses_foreground += 8;
        } else {
            look.bold = true;
        }
    }
    look.pair = pair_for(curses_foreground, curses_color(background));
    return look;
}

int ScreenAttributes::pair_for(int foreground, int background) {
    const auto key = std::make_pair(foreground, background);
    if (const auto found = pairs_.find(key); found != pairs_.end()) return found->second;
    if (next_pair_ >= color_pairs_) return 0;
    // A refused pair is not remembered and its number stays free for the next request.
    if (!make_pair_(next_pair_, foreground, background)) return 0;
    pairs_.emplace(key, next_pair_);
    return next_pair_++;
}

}  // namespace platform
