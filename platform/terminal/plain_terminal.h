// The line terminal: text to standard output as plain lines, typed lines from
// standard input. Used when either of them is not a terminal (or the
// terminal's type is unknown). Nothing but text and line ends is written:
// clearing, cursor moves and attributes write nothing. Text is written in the
// locale's terms: in a UTF-8 locale printable UTF-8 passes as it is, control
// characters and DEL are written as the PC's glyphs, and every other byte
// that is no valid printable text as "?", as a terminal shows a byte it
// cannot read; in any other locale only printable ASCII is written, every
// other byte as "?". Typed lines are echoed into the output
// where the input is no terminal, so that a transcript reads like the screen.
#pragma once

#include "seam/backends.h"

namespace platform {

enum class OutputText { UTF8, ASCII };

class PlainTerminal final : public Terminal {
public:
    // terminal_echoes: the input is a terminal that shows typed lines on the
    // operator's screen itself, so the program's own echo of them is left out.
    PlainTerminal(int input_fd, int output_fd, OutputText text, bool terminal_echoes);
    ~PlainTerminal() override;
    void show(const SCREEN_IMAGE&) override {}
    void put_character(uint8_t character) override;
    void put_line_end() override;
    int read_key() override;
    void discard_typeahead() override {}
    int output_error() override { return output_error_; }
    void write_out() override { flush(); }

private:
    int next_byte();  // -1 at the end of the input, -2 woken without a byte
    bool pass_over_rest_of_line();  // false when woken before its end
    void put_text_byte(uint8_t byte);
    void put_glyph(uint8_t code);
    void put_pending_as_unreadable();
    void put_byte(char byte);
    void flush();

    int input_fd_;
    int output_fd_;
    OutputText text_;
    bool terminal_echoes_;
    int echo_expected_ = -1;  // the key just returned, which the console echoes next
    bool skip_line_feed_ = false;
    unsigned char input_[4096];
    int input_length_ = 0;
    int input_position_ = 0;
    bool input_ended_ = false;
    long line_bytes_ = 0;  // read since the last line end
    bool line_without_end_ = false;
    // A UTF-8 sequence begun but not yet whole.
    uint8_t pending_[4] = {};
    int pending_length_ = 0;
    int pending_expected_ = 0;
    char output_[4096];
    int output_length_ = 0;
    int output_error_ = 0;  // the error that stopped the output; nothing is written after it
};

}  // namespace platform
