/*
 * Buffers output and input over two descriptors and turns the bytes read into key codes. Output
 * leaves when the buffer is full, at a line end, before a key is read and on destruction.
 * next_byte reports the end as -1 and an interrupting signal as -2, which read_key passes on as
 * key codes.
 */
#include "platform/plain_terminal.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

PlainTerminal::PlainTerminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}

PlainTerminal::~PlainTerminal() { flush(); }

void PlainTerminal::put_character(uint8_t character) {
    if (output_length_ == int(sizeof output_)) flush();
    output_[output_length_++] = char(character);
}

void PlainTerminal::put_line_end() {
    put_character('\n');
    flush();
}

void PlainTerminal::flush() {
    int written = 0;
    while (written < output_length_) {
        const ssize_t n = ::write(output_fd_, output_ + written, size_t(output_length_ - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the reader has gone; nothing more can be shown
        written += int(n);
    }
    // Emptied even after a failed write, so put_character has room again.
    output_length_ = 0;
}

int PlainTerminal::next_byte() {
    if (input_position_ == input_length_) {
        // The end is remembered, so the descriptor is not read again after it.
        if (input_ended_) return -1;
        const ssize_t n = ::read(input_fd_, input_, sizeof input_);
        if (n < 0 && errno == EINTR) return -2;  // a signal: let the caller look at it
        if (n <= 0) {
            input_ended_ = true;
            return -1;
        }
        input_length_ = int(n);
        input_position_ = 0;
    }
    return input_[input_position_++];
}

int PlainTerminal::read_key() {
    flush();  // the prompt is out before the program waits
    for (;;) {
        const int byte = next_byte();
        if (byte == -2) return KEY_CODE_NONE;
        if (byte < 0) return KEY_CODE_INPUT_ENDED;
        // The flag outlives the call: an LF that comes in a later read still joins its CR, while
        // "\n\n" gives two ENTER keys.
        const bool after_return = skip_line_feed_;
        skip_line_feed_ = false;
        if (byte == '\n' && after_return) continue;  // CR LF is one line end
        if (byte == '\r') {
            skip_line_feed_ = true;
            return KEY_CODE_ENTER;
        }
        if (byte == '\n') return KEY_CODE_ENTER;
        return byte;
    }
}

}  // namespace platform
