#include "image/difference_patterns.h"

#include "image/line_patterns.h"

namespace image {
namespace {

// The bits that are 1 in x where the other image has 0, and the other way.
int ones_over_zeros(const ImageComparison& comparison, Side x_side) {
    return x_side == Side::a ? comparison.ones_in_a : comparison.zeros_in_a;
}
int zeros_over_ones(const ImageComparison& comparison, Side x_side) {
    return x_side == Side::a ? comparison.zeros_in_a : comparison.ones_in_a;
}

// An address line that did not reach the chip while x was read: x's cells
// with the line at 1 repeat those with it at 0 (the line held low), or the
// other way (held high), the other image's do not, and every difference lies
// in the half that was not reached. The highest such line is named. An
// image of one value throughout (erased) tells nothing about its lines.
bool address_line_missing(const ChipCells& x, const ChipCells& other, const ImageComparison& comparison, Side,
                          int& line) {
    if (holds_one_value(x)) return false;
    for (int candidate = address_line_count - 1; candidate >= 0; --candidate) {
        if (!address_line_repeats(x, candidate) || address_line_repeats(other, candidate)) continue;
        const int step = 1 << candidate;
        bool all_high = true;
        bool all_low = true;
        for (const CellDifference& cell : comparison.cells) {
            ((cell.address & step) != 0 ? all_low : all_high) = false;
        }
        if (all_high || all_low) {
            line = candidate;
            return true;
        }
    }
    return false;
}

// A data line stuck while x was read: that bit holds one level in every cell
// of x but not of the other image, and it is the only bit that differs.
bool data_line_stuck(const ChipCells& x, const ChipCells& other, const ImageComparison& comparison, Side, int& line) {
    if (holds_one_value(x)) return false;
    const uint8_t constant = static_cast<uint8_t>(constant_data_bits(x).mask & ~constant_data_bits(other).mask);
    for (int candidate = 0; candidate < data_line_count; ++candidate) {
        const uint8_t bit = static_cast<uint8_t>(1u << candidate);
        if ((constant & bit) == 0) continue;
        bool only_this_bit = true;
        for (const CellDifference& cell : comparison.cells) only_this_bit = only_this_bit && (cell.a ^ cell.b) == bit;
        if (only_this_bit) {
            line = candidate;
            return true;
        }
    }
    return false;
}

// Erased EAROM cells read 1: a cell that lost charge, or a byte that was
// never written, has only bits that went from 0 to 1.
bool lost_charge(const ChipCells&, const ChipCells&, const ImageComparison& comparison, Side x_side, int&) {
    return ones_over_zeros(comparison, x_side) > 0 && zeros_over_ones(comparison, x_side) == 0;
}

// A worn copy differs in a few cells; an image that differs in most of them
// is another image.
bool another_image(const ChipCells&, const ChipCells&, const ImageComparison& comparison, Side, int&) {
    return static_cast<int>(comparison.cells.size()) > EAROM_CELLS / 2;
}

constexpr DifferencePattern PATTERNS[] = {
    {"address-line", "A{line} may not have reached the chip when {side} was read", address_line_missing, true},
    {"data-line", "D{line} may be stuck in {side}'s read", data_line_stuck, true},
    {"lost-charge", "{side} lost charge or was not fully written", lost_charge, true},
    {"another-image", "another image, not a worn copy", another_image, false},
};

void replace_all(std::string& text, const std::string& field, const std::string& value) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
        text.replace(at, field.size(), value);
    }
}

}  // namespace

std::span<const DifferencePattern> difference_patterns() { return PATTERNS; }

std::string PatternMatch::text(const std::string& name_a, const std::string& name_b) const {
    std::string text = pattern->suggestion;
    replace_all(text, "{side}", side == Side::a ? name_a : name_b);
    replace_all(text, "{line}", std::to_string(line));
    return text;
}

std::optional<PatternMatch> pattern_explaining(const ChipCells& a, const ChipCells& b, const ImageComparison& comparison) {
    if (comparison.cells.empty()) return std::nullopt;
    for (const DifferencePattern& pattern : PATTERNS) {
        for (const Side side : {Side::b, Side::a}) {
            int line = 0;
            const ChipCells& x = side == Side::a ? a : b;
            const ChipCells& other = side == Side::a ? b : a;
            if (pattern.explains(x, other, comparison, side, line)) return PatternMatch{&pattern, side, line};
            if (!pattern.either_side) break;
        }
    }
    return std::nullopt;
}

}  // namespace image
