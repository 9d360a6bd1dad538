#include "platform/terminal/plain_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/process/write_fully.h"

namespace platform {
namespace {

// A key read waits this long at most, then lets the console look at a pending
// break (one noted just before the wait began).
constexpr int KEY_WAIT_MS = 250;
constexpr int LINE_END_ECHO = 0x100;

}  // namespace

PlainTerminal::PlainTerminal(int input_fd, int output_fd, bool terminal_echoes)
    : input_fd_(input_fd), output_fd_(output_fd), terminal_echoes_(terminal_echoes) {}

PlainTerminal::~PlainTerminal() { flush(); }

void PlainTerminal::put_byte(char byte) {
    if (output_length_ == int(sizeof output_)) flush();
    output_[output_length_++] = byte;
}

void PlainTerminal::put_character(uint8_t character) {
    const bool is_echo = echo_expected_ == character;
    echo_expected_ = -1;
    if (is_echo && terminal_echoes_) return;
    char glyph[4];
    const int length = cp437_utf8(character, glyph);
    for (int i = 0; i < length; ++i) put_byte(glyph[i]);
}

void PlainTerminal::put_line_end() {
    const bool is_echo = echo_expected_ == LINE_END_ECHO;
    echo_expected_ = -1;
    if (!(is_echo && terminal_echoes_)) put_byte('\n');
    flush();
}

void PlainTerminal::flush() {
    write_fully(output_fd_, output_, size_t(output_length_));
    output_length_ = 0;
}

int PlainTerminal::next_byte() {
    if (input_position_ == input_length_) {
        if (input_ended_) return -1;
        pollfd input{input_fd_, POLLIN, 0};
        if (poll(&input, 1, KEY_WAIT_MS) <= 0) return -2;  // a signal, or a while without input
        const ssize_t n = ::read(input_fd_, input_, sizeof input_);
        if (n < 0 && errno == EINTR) return -2;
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
    echo_expected_ = -1;
    for (;;) {
        const int byte = next_byte();
        if (byte == -2) return KEY_CODE_NONE;
        if (byte < 0) return KEY_CODE_INPUT_ENDED;
        const bool after_return = skip_line_feed_;
        skip_line_feed_ = false;
        if (byte == '\n' && after_return) continue;  // CR LF is one line end
        if (byte == '\r' || byte == '\n') {
            skip_line_feed_ = byte == '\r';
            echo_expected_ = LINE_END_ECHO;
            return KEY_CODE_ENTER;
        }
        echo_expected_ = byte;
        return byte;
    }
}

}  // namespace platform
