// The line terminal: text to standard output as plain lines, typed lines from
// standard input. Used when either of them is not a terminal.
#pragma once

#include "platform/backends.h"

namespace platform {

class PlainTerminal final : public Terminal {
public:
    PlainTerminal(int input_fd, int output_fd);
    ~PlainTerminal() override;
    void show(const SCREEN_IMAGE&) override {}
    void put_character(uint8_t character) override;
    void put_line_end() override;
    int read_key() override;
    void discard_typeahead() override {}

private:
    int next_byte();  // -1 at the end of the input
    void flush();

    int input_fd_;
    int output_fd_;
    bool skip_line_feed_ = false;
    unsigned char input_[4096];
    int input_length_ = 0;
    int input_position_ = 0;
    bool input_ended_ = false;
    char output_[4096];
    int output_length_ = 0;
};

}  // namespace platform
