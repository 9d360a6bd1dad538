#include "platform/terminal/controlling_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/plain_terminal.h"
#include "platform/terminal/utf8_text.h"

namespace platform {
namespace {

// Plain lines on the terminal's descriptor, which it closes at the end. The
// terminal's line discipline echoes and edits what is typed.
class ControllingTerminal final : public Terminal {
public:
    explicit ControllingTerminal(int fd)
        : fd_(fd),
          lines_(std::make_unique<PlainTerminal>(fd, fd, locale_text_is_utf8() ? OutputText::UTF8 : OutputText::ASCII,
                                                 true)) {}
    ~ControllingTerminal() override {
        lines_.reset();  // its last text out before the descriptor goes
        ::close(fd_);
    }
    void show(const SCREEN_IMAGE& screen) override { lines_->show(screen); }
    void put_character(uint8_t character) override { lines_->put_character(character); }
    void put_line_end() override { lines_->put_line_end(); }
    int read_key() override { return lines_->read_key(); }
    void discard_typeahead() override { lines_->discard_typeahead(); }
    int output_error() override { return lines_->output_error(); }
    void write_out() override { lines_->write_out(); }

private:
    int fd_;
    std::unique_ptr<PlainTerminal> lines_;
};

}  // namespace

std::unique_ptr<Terminal> open_controlling_terminal(int& error) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::make_unique<ControllingTerminal>(fd);
}

}  // namespace platform
