// term.h defines a macro for every capability name: it comes last.
#include "platform/terminal/progress_block.h"

#include <sys/ioctl.h>

#include <cstdlib>

#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// The terminal's width now; 0 where it cannot be told.
size_t columns_of(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace

std::optional<ProgressBlock> ProgressBlock::for_terminal(int fd, size_t rows) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0' || rows == 0) return std::nullopt;
    int status = 0;
    if (setupterm(nullptr, fd, &status) != OK) return std::nullopt;
    ProgressBlock block;
    block.fd_ = fd;
    block.start_of_line_ = terminfo_string("cr");
    block.erase_line_ = terminfo_string("el");
    block.erase_below_ = terminfo_string("ed");
    if (rows > 1) {
        const char* up_many = tigetstr("cuu");
        if (up_many != nullptr && up_many != reinterpret_cast<char*>(-1)) {
            block.up_to_first_row_ = without_padding(tiparm(up_many, static_cast<int>(rows - 1)));
        } else if (const std::string up = terminfo_string("cuu1"); !up.empty()) {
            for (size_t i = 1; i < rows; ++i) block.up_to_first_row_ += up;
        }
    }
    del_curterm(cur_term);
    if (block.start_of_line_.empty() || block.erase_line_.empty() || block.erase_below_.empty() ||
        (rows > 1 && block.up_to_first_row_.empty())) {
        return std::nullopt;
    }
    return block;
}

std::string ProgressBlock::draw(const std::vector<std::string>& rows) const {
    // One column short of the width: a row that fills the last column leaves
    // the cursor waiting to wrap on some terminals.
    const size_t width = columns_of(fd_);
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += "\n";
        text += start_of_line_ + erase_line_ + (width > 1 ? rows[i].substr(0, width - 1) : rows[i]);
    }
    if (rows.size() > 1) text += up_to_first_row_;
    return text + start_of_line_;
}

std::string ProgressBlock::erase() const { return start_of_line_ + erase_below_; }

}  // namespace platform
