/*
 * Compares two images and puts their differences into words. compare_files reads both files, has
 * the differing cells found and reports the lines that difference_lines builds; that function
 * prints nothing itself, so it serves for images from elsewhere under other names.
 */
#include "batch/compare_images.h"

#include "batch/image_files.h"
#include "batch/report.h"
#include "seam/hex_digits.h"
#include "image/difference_patterns.h"

namespace batch {

std::vector<ShownText> difference_lines(const image::ChipCells& a, const image::ChipCells& b,
                                        const image::ImageComparison& comparison, const std::string& name_a,
                                        const std::string& name_b, uint64_t offset) {
    std::vector<ShownText> lines;
    for (const image::CellDifference& cell : comparison.cells) {
        std::string line = hex_digits(static_cast<unsigned>(cell.address), 3) + ": " + name_a + " " +
                           hex_digits(cell.a, 2) + ", " + name_b + " " + hex_digits(cell.b, 2);
        // The offset is added to the cell's address: cell 1A3 with an offset of 1000h is shown at
        // file address 11A3.
        if (offset != 0) line += " (file address " + hex_digits(offset + static_cast<uint64_t>(cell.address), 4) + ")";
        lines.push_back(ShownText::own(line));
    }
    // Equal images end here, with neither a bit count nor a pattern to tell.
    if (comparison.cells.empty()) {
        lines.push_back("all " + decimal(EAROM_CELLS) + " cells match");
        return lines;
    }
    const auto differ = static_cast<long long>(comparison.cells.size());
    lines.push_back(decimal(differ) + " of " + decimal(EAROM_CELLS) + " cells" + for_count(differ, " differs", " differ"));
    const ShownText shown_a = ShownText::own(name_a);
    const ShownText shown_b = ShownText::own(name_b);
    // These two counts are of bits, not cells, so they can exceed the cell count above. A 0F
    // against B 1E adds one to each: bit 0 is 1 only in A, bit 4 only in B.
    lines.push_back("bits: " + decimal(comparison.ones_in_a) + for_count(comparison.ones_in_a, " is", " are") +
                    " 1 in " + shown_a + " where " + shown_b + " has 0, " + decimal(comparison.zeros_in_a) +
                    for_count(comparison.zeros_in_a, " is", " are") + " 0 in " + shown_a + " where " + shown_b +
                    " has 1");
    // The pattern's line comes last, and is left out when no pattern explains the differences.
    if (const auto pattern = image::pattern_explaining(a, b, comparison)) {
        lines.push_back(ShownText::own(pattern->text(name_a, name_b)));
    }
    return lines;
}

int compare_files(const OperationSettings& settings, const std::string& a, const std::string& b) {
    const image::ChipImage first = image_of_file(settings, a, "nothing was compared");
    const image::ChipImage second = image_of_file(settings, b, "nothing was compared");
    const image::ImageComparison comparison = image::compare_images(first.cells, second.cells);
    for (const ShownText& line : difference_lines(first.cells, second.cells, comparison, "A", "B", settings.offset)) {
        report_result(line);
    }
    return comparison.cells.empty() ? DONE_STATUS : CHIP_DIFFERS_STATUS;
}

}  // namespace batch
