// The PC's text attribute byte as curses draws it: colour pair, bold, blink.
//
// CGA numbers its colours black, blue, green, cyan, red, magenta, brown, light
// grey; curses numbers them black, red, green, yellow, blue, magenta, cyan,
// white: bits 0 and 2 swap. A bright foreground (bit 3) is the bright colour
// where the terminal has 16 colours and bold where it has 8. Bit 7 blinks. The
// normal attribute 07h keeps the terminal's own colours (pair 0). Pairs are
// made as they are first needed and never beyond what the terminal offers;
// when they run out, text is drawn in pair 0 rather than in a wrong colour.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace platform {

class ScreenAttributes {
public:
    struct Look {
        int pair = 0;
        bool bold = false;
        bool blink = false;
        bool reverse = false;  // a terminal without colours: a lit background
    };
    // Defines a colour pair: curses foreground and background (-1 is the
    // terminal's own colour). Returns false when the terminal refused it.
    using PairMaker = std::function<bool(int pair, int foreground, int background)>;

    // colors and color_pairs as the terminal reports them (0 without colours).
    ScreenAttributes(int colors, int color_pairs, PairMaker make_pair);

    Look look(uint8_t attribute);

    // The curses colour of a CGA colour 0 to 7.
    static int curses_color(int cga_color);

private:
    int pair_for(int foreground, int background);

    int colors_;
    int color_pairs_;
    PairMaker make_pair_;
    std::map<std::pair<int, int>, int> pairs_;
    int next_pair_ = 1;
};

}  // namespace platform
