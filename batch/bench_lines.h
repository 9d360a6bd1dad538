// What a bench shows of its chips: each chip's events as lines prefixed with
// its programmer's name ("c2.img: all 3 bytes match"), and on a terminal one
// progress row a programmer in a block below the lines. A fault line goes
// above the block and stays there; the block is drawn through the codes that
// rows gives (the terminal's own, platform/terminal/progress_block.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/report.h"

namespace batch {

// The text that draws the rows over the block (the cursor left at its first
// row), and the text that removes it.
struct ProgressRows {
    std::function<std::string(const std::vector<std::string>& rows)> draw;
    std::function<std::string()> erase;
};

class BenchLines {
public:
    // One name a chip; no rows: no progress is drawn.
    BenchLines(std::vector<ShownName> names, const std::string& program_name, std::optional<ProgressRows> rows);

    // An event of the chip's. A result that cannot be written to standard
    // output is kept as output_error(), and the lines go on.
    void take(size_t chip, const Event& event);
    // Every row removed, the cursor at the start of a line.
    void finish();
    // The error that stopped a result from reaching standard output, or 0.
    int output_error() const { return output_error_; }

private:
    void write_line(size_t chip, int handle, const ShownText& text);
    void draw_block();
    void erase_block();

    std::vector<ShownName> names_;
    ShownText program_;
    std::optional<ProgressRows> rows_;
    std::vector<std::string> progress_;
    bool drawn_ = false;
    int output_error_ = 0;
};

}  // namespace batch
