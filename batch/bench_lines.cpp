/*
 * Turns the events of several chips into one stream of prefixed lines, with a block of progress
 * rows kept beneath them. Lines go through write_line, which removes the block, writes and draws
 * it again, while progress events change only the chip's stored text and redraw. The chip number
 * indexes both names_ and progress_ unchecked, so it must be below the number of names.
 */
#include "batch/bench_lines.h"

#include "batch/progress_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

int write_text(int handle, const std::string& text) {
    return FILE_WRITE(handle, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

BenchLines::BenchLines(std::vector<ShownName> names, const std::string& program_name, std::optional<ProgressRows> rows)
    : names_(std::move(names)), program_(ShownName(program_name)), rows_(std::move(rows)), progress_(names_.size()) {}

void BenchLines::take(size_t chip, const Event& event) {
    if (const auto* line = std::get_if<ResultLine>(&event)) {
        write_line(chip, STANDARD_OUTPUT_HANDLE, line->text);
    } else if (const auto* text = std::get_if<ResultText>(&event)) {
        // A dump's lines, each with its programmer.
        const std::string& bytes = text->bytes;
        // "ab\ncd\n" gives two lines: start goes 0, 3, 6 and stops at the size, so the final
        // newline adds no empty line. An empty line in the middle still gets its prefix.
        for (size_t start = 0; start < bytes.size();) {
            const size_t end = bytes.find('\n', start);
            const size_t stop = end == std::string::npos ? bytes.size() : end;
            write_line(chip, STANDARD_OUTPUT_HANDLE, ShownName(bytes.substr(start, stop - start)));
            start = stop + 1;
        }
    } else if (const auto* fault = std::get_if<FaultLine>(&event)) {
        write_line(chip, STANDARD_ERROR_HANDLE, fault->own_line ? program_ + ": " + fault->text : fault->text);
    } else if (const auto* note = std::get_if<NoteLine>(&event)) {
        write_line(chip, STANDARD_ERROR_HANDLE, program_ + ": note: " + note->text);
    } else if (const auto* progress = std::get_if<Progress>(&event)) {
        if (!rows_) return;
        progress_[chip] = progress_text(progress->operation, progress->done, progress->total, progress->elapsed_us);
        draw_block();
    } else if (std::holds_alternative<ProgressEnd>(event)) {
        // A chip with no progress text leaves the block as it is, which spares a redraw.
        if (!rows_ || progress_[chip].empty()) return;
        progress_[chip].clear();
        draw_block();
    }
}

void BenchLines::finish() {
    for (std::string& text : progress_) text.clear();
    erase_block();
}

void BenchLines::write_line(size_t chip, int handle, const ShownText& text) {
    erase_block();
    const int error = write_text(handle, (names_[chip] + ": " + text + "\n").text());
    // Only the first failure is kept, and only for results; a failed write to standard error is
    // dropped.
    if (error != 0 && handle == STANDARD_OUTPUT_HANDLE && output_error_ == 0) output_error_ = error;
    draw_block();
}

void BenchLines::draw_block() {
    if (!rows_) return;
    bool any = false;
    for (const std::string& text : progress_) any = any || !text.empty();
    // Once the last progress text is cleared the block goes away; until then idle chips keep a row
    // with just their name, so the block's height stays the same.
    if (!any) return erase_block();
    std::vector<std::string> rows;
    for (size_t i = 0; i < names_.size(); ++i) rows.push_back((names_[i] + ": ").text() + progress_[i]);
    write_text(STANDARD_ERROR_HANDLE, rows_->draw(rows));
    drawn_ = true;
}

void BenchLines::erase_block() {
    if (!drawn_) return;
    // drawn_ is set only after draw_block has found rows_ present, so rows_ holds a value here.
    write_text(STANDARD_ERROR_HANDLE, rows_->erase());
    drawn_ = false;
}

}  // namespace batch
