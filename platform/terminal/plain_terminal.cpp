#include "platform/terminal/plain_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/write_fully.h"
#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/utf8_text.h"

namespace platform {
namespace {

// A key read waits this long at most, then lets the console look at a pending
// break (one noted just before the wait began).
constexpr int KEY_WAIT_MS = 250;
constexpr int LINE_END_ECHO = 0x100;
// Past every prompt's field (126 characters of up to 4 bytes): the console
// takes no more of the line, so the rest is passed over here, a buffer at a
// time, instead of a key at a time.
constexpr long PAST_EVERY_FIELD = 1024;

bool line_end(unsigned char byte) { return byte == '\r' || byte == '\n'; }

bool printable_ascii(uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

PlainTerminal::PlainTerminal(int input_fd, int output_fd, OutputText text, bool terminal_echoes)
    : input_fd_(input_fd), output_fd_(output_fd), text_(text), terminal_echoes_(terminal_echoes) {}

PlainTerminal::~PlainTerminal() {
    put_pending_as_unreadable();
    flush();
}

void PlainTerminal::put_byte(char byte) {
    if (output_length_ == int(sizeof output_)) flush();
    output_[output_length_++] = byte;
}

void PlainTerminal::put_glyph(uint8_t code) {
    char glyph[4];
    const int length = cp437_utf8(code, glyph);
    for (int i = 0; i < length; ++i) put_byte(glyph[i]);
}

// A sequence that did not become printable text: a "?" for each of its
// bytes, as a terminal shows bytes it cannot read.
void PlainTerminal::put_pending_as_unreadable() {
    for (int i = 0; i < pending_length_; ++i) put_byte('?');
    pending_length_ = 0;
}

void PlainTerminal::put_text_byte(uint8_t byte) {
    if (printable_ascii(byte) && pending_length_ == 0) {
        put_byte(char(byte));  // most text: itself in every locale
        return;
    }
    if (text_ == OutputText::ASCII) {
        put_byte(printable_ascii(byte) ? char(byte) : '?');
        return;
    }
    if (pending_length_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            pending_[pending_length_++] = byte;
            if (pending_length_ < pending_expected_) return;
            const long character = utf8_decode(pending_, pending_length_);
            if (character >= 0 && printable_character(char32_t(character))) {
                for (int i = 0; i < pending_length_; ++i) put_byte(char(pending_[i]));
                pending_length_ = 0;
            } else {
                put_pending_as_unreadable();
            }
            return;
        }
        put_pending_as_unreadable();
    }
    const int length = utf8_sequence_length(byte);
    if (length > 0) {
        pending_[0] = byte;
        pending_length_ = 1;
        pending_expected_ = length;
        return;
    }
    if (byte >= 0x80) {
        put_byte('?');  // a byte that starts no character: no text
        return;
    }
    put_glyph(byte);  // printable ASCII is itself, a control character the PC's glyph
}

void PlainTerminal::put_character(uint8_t character) {
    const bool is_echo = echo_expected_ == character;
    echo_expected_ = -1;
    if (is_echo && terminal_echoes_) return;
    put_text_byte(character);
}

void PlainTerminal::put_line_end() {
    const bool is_echo = echo_expected_ == LINE_END_ECHO;
    echo_expected_ = -1;
    put_pending_as_unreadable();
    if (!(is_echo && terminal_echoes_)) put_byte('\n');
    // Written at the next key read or pause (write_out), or when the buffer is full.
}

void PlainTerminal::flush() {
    if (output_error_ == 0) output_error_ = write_fully(output_fd_, output_, size_t(output_length_));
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

// Up to the line end, which is left to be read; at LONGEST_INPUT_LINE the
// line is taken as one without end.
bool PlainTerminal::pass_over_rest_of_line() {
    while (line_bytes_ < LONGEST_INPUT_LINE) {
        if (input_position_ == input_length_) {
            const int byte = next_byte();
            if (byte == -2) return false;
            if (byte < 0) return true;
            --input_position_;  // looked at, not taken
        }
        while (input_position_ < input_length_ && !line_end(input_[input_position_])) {
            ++input_position_;
            ++line_bytes_;
        }
        if (input_position_ < input_length_) return true;
    }
    line_without_end_ = true;
    return true;
}

int PlainTerminal::read_key() {
    flush();  // the prompt is out before the program waits
    echo_expected_ = -1;
    for (;;) {
        if (line_bytes_ >= PAST_EVERY_FIELD && !pass_over_rest_of_line()) return KEY_CODE_NONE;
        if (line_without_end_) return KEY_CODE_LINE_WITHOUT_END;
        const int byte = next_byte();
        if (byte == -2) return KEY_CODE_NONE;
        if (byte < 0) return KEY_CODE_INPUT_ENDED;
        const bool after_return = skip_line_feed_;
        skip_line_feed_ = false;
        if (byte == '\n' && after_return) continue;  // CR LF is one line end
        if (line_end(uint8_t(byte))) {
            skip_line_feed_ = byte == '\r';
            line_bytes_ = 0;
            echo_expected_ = LINE_END_ECHO;
            return KEY_CODE_ENTER;
        }
        ++line_bytes_;
        echo_expected_ = byte;
        return byte;
    }
}

}  // namespace platform
