// A terminal that shows nothing and whose input has ended: for the runs in which
// nothing is written on the screen and nothing is typed.
#pragma once

#include "seam/backends.h"

namespace fakes {

class SilentTerminal : public platform::Terminal {
public:
    void show(const SCREEN_IMAGE&) override {}
    void put_character(uint8_t) override {}
    void put_line_end() override {}
    int read_key() override { return KEY_CODE_INPUT_ENDED; }
    void discard_typeahead() override {}
};

}  // namespace fakes
