/*
 * Reads the whole chip once per requested pass into separate images, has vote_reads merge them,
 * and returns the merged cells with a status. Passes follow one another, so two reads of the same
 * cell lie a full pass apart. The vote feeds both the image and the wording: verdict_lines turns
 * it into text, with cell_line wording each unstable cell, and read_whole_chip chooses the stream.
 */
#include "batch/whole_reads.h"

#include <algorithm>
#include <string>

#include "batch/report.h"
#include "console/break_key.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"

namespace batch {
namespace {

// "each cell's majority", "each cell's AND".
const char* merged_words(MergeRule rule) {
    // The majority wording is the default branch, so a rule added to MergeRule without its own
    // case would be described as a majority.
    switch (rule) {
        case MergeRule::and_of_reads: return "each cell's AND";
        case MergeRule::or_of_reads: return "each cell's OR";
        default: return "each cell's majority";
    }
}

ShownText cell_line(const UnstableCell& cell, const ShownText& holder) {
    // The values by count, the first read's first among equals.
    std::vector<ValueCount> ordered = cell.values;
    // Only the copy is sorted. cell.values must keep the first read's value in front for the
    // comparison with cell.held below: after 58 once and 5A twice the text lists 5A first, while
    // cell.values.front() is still 58.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ValueCount& a, const ValueCount& b) { return a.count > b.count; });
    const ShownText values = ShownText::own(read_values_text(cell.address, ordered));
    if (cell.tied == 0) return values + ShownText::own("; unstable bits " + bit_list(cell.differing));
    // Ties are settled bit by bit. Reads of 01, 02, 06 and 04 tie in bits 1 and 2 and outvote bit
    // 0, so the cell holds 00, which no read gave; the text then names the tied bits instead of
    // the first read.
    const ShownText held = ShownText::own(hex_digits(cell.held, 2));
    // Where a cell read three values or more, a tie may leave it other than the first read gave.
    const ShownText whose = cell.held == cell.values.front().value
                                ? ShownText("(the first read's)")
                                : ShownText::own("(bits " + bit_list(cell.tied) + " as the first read had them)");
    return values + "; no majority, " + holder + " " + held + " " + whose + "; read again with an odd --reads";
}

}  // namespace

std::vector<ShownText> verdict_lines(const ReadsVote& vote, const ShownText& holder) {
    std::vector<ShownText> lines;
    if (vote.unstable.empty()) {
        lines.push_back("all " + decimal(vote.reads) + " reads agree");
        return lines;
    }
    for (const UnstableCell& cell : vote.unstable) lines.push_back(cell_line(cell, holder));
    const auto unstable = static_cast<long long>(vote.unstable.size());
    ShownText summary = decimal(unstable) + " of " + decimal(EAROM_CELLS) + " cells" +
                        for_count(unstable, " differs", " differ") + " between " + decimal(vote.reads) + " reads; " +
                        holder + " " + merged_words(vote.rule);
    if (const int tied = vote.tied_cells()) summary += " (" + decimal(tied) + " without one: the first read's)";
    lines.push_back(summary);
    return lines;
}

WholeRead read_whole_chip(const OperationSettings& settings, const char* operation, const ShownText& holder,
                          bool lines_on_standard_error) {
    // A setting of zero or less still gives one pass, so there is at least one image to vote on.
    const int reads = std::max(settings.reads, 1);
    std::vector<image::ChipCells> images(static_cast<size_t>(reads));
    for (int read = 0; read < reads; ++read) {
        // Each read counts its own cells ("checksum 2 1024/2048 cells"), as the stability check's passes do.
        ProgressReport progress(settings, reads == 1 ? operation : operation + (" " + std::to_string(read + 1)),
                                EAROM_CELLS);
        image::ChipCells& cells = images[static_cast<size_t>(read)];
        for (int address = 0; address < EAROM_CELLS; ++address) {
            // Asked before every cell, so a break that is not held ends the program here and no
            // half-read image reaches the vote.
            ACT_ON_BREAK();
            progress.update(address);
            cells[static_cast<size_t>(address)] = static_cast<uint8_t>(READ_EAROM(address));
        }
    }
    WholeRead whole;
    whole.vote = vote_reads(images, settings.merge);
    whole.chip.cells = whole.vote.cells;
    whole.chip.given.set();
    // Reported ahead of the return below, so that a single read, which has no verdict and keeps
    // DONE_STATUS, still records its cells.
    report(CellsKnown{whole.vote.cells});
    if (reads < 2) return whole;
    report(UnstableCells{static_cast<int>(whole.vote.unstable.size())});
    for (const ShownText& line : verdict_lines(whole.vote, holder)) {
        if (lines_on_standard_error) {
            report_note(line);
        } else {
            report_result(line);
        }
    }
    if (!whole.vote.unstable.empty()) whole.status = CHIP_DIFFERS_STATUS;
    return whole;
}

}  // namespace batch
