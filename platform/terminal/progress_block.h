// Rows of progress redrawn in place below the lines a program writes on a
// terminal, one row a programmer of a bench: drawn with the terminal's own
// codes from the terminfo database (carriage return, erase to the line's
// end, erase to the screen's end, cursor up), each row cut to the
// terminal's width so that none wraps and the block keeps its height.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProgressBlock {
public:
    // The block of that many rows for the terminal on fd, of the type TERM
    // names; nothing where TERM names none or the terminal lacks a code the
    // block needs.
    static std::optional<ProgressBlock> for_terminal(int fd, size_t rows);

    // The text that draws the rows over the block drawn before (or at the
    // cursor's line), leaving the cursor at the start of the block's first row.
    std::string draw(const std::vector<std::string>& rows) const;
    // The text that removes the block, leaving the cursor where it began.
    std::string erase() const;

private:
    ProgressBlock() = default;

    int fd_ = -1;
    std::string start_of_line_;
    std::string erase_line_;
    std::string erase_below_;
    std::string up_to_first_row_;
};

}  // namespace platform
