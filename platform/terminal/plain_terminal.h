// The line terminal: text to standard output as plain lines, typed lines from
// standard input. Used when either of them is not a terminal (or the
// terminal's type is unknown). Nothing but text and line ends is written:
// clearing, cursor moves and attributes write nothing, and control
// characters, DEL and the codes 80h to FFh are written as the PC's glyphs in
// UTF-8. Typed lines are echoed into the output, so that a transcript reads
// like the screen.
#pragma once

#include "seam/backends.h"

namespace platform {

class PlainTerminal final : public Terminal {
public:
    // terminal_echoes: the input is a terminal that shows typed lines on the
    // output itself, so the program's own echo of them is left out.
    PlainTerminal(int input_fd, int output_fd, bool terminal_echoes = false);
    ~PlainTerminal() override;
    void show(const SCREEN_IMAGE&) override {}
    void put_character(uint8_t character) override;
    void put_line_end() override;
    int read_key() override;
    void discard_typeahead() override {}

private:
    int next_byte();  // -1 at the end of the input, -2 woken without a byte
    void put_byte(char byte);
    void flush();

    int input_fd_;
    int output_fd_;
    bool terminal_echoes_;
    int echo_expected_ = -1;  // the key just returned, which the console echoes next
    bool skip_line_feed_ = false;
    unsigned char input_[4096];
    int input_length_ = 0;
    int input_position_ = 0;
    bool input_ended_ = false;
    char output_[4096];
    int output_length_ = 0;
};

}  // namespace platform
