#include "image/difference_patterns.h"

namespace image {
namespace {

// The bits that are 1 in x where the other image has 0, and the other way.
int ones_over_zeros(const ImageComparison& comparison, Side x_side) {
    return x_side == Side::a ? comparison.ones_in_a : comparison.zeros_in_a;
}
int zeros_over_ones(const ImageComparison& comparison, Side x_side) {
    return x_side == Side::a ? comparison.zeros_in_a : comparison.ones_in_a;
}

// Erased EAROM cells read 1: a cell that lost charge, or a byte that was
// never written, has only bits that went from 0 to 1.
bool lost_charge(const Cells&, const Cells&, const ImageComparison& comparison, Side x_side, int&) {
    return ones_over_zeros(comparison, x_side) > 0 && zeros_over_ones(comparison, x_side) == 0;
}

// A worn copy differs in a few cells; an image that differs in most of them
// is another image.
bool another_image(const Cells&, const Cells&, const ImageComparison& comparison, Side, int&) {
    return static_cast<int>(comparison.cells.size()) > chip_cells / 2;
}

constexpr DifferencePattern PATTERNS[] = {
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

std::optional<PatternMatch> pattern_explaining(const Cells& a, const Cells& b, const ImageComparison& comparison) {
    if (comparison.cells.empty()) return std::nullopt;
    for (const DifferencePattern& pattern : PATTERNS) {
        for (const Side side : {Side::b, Side::a}) {
            int line = 0;
            const Cells& x = side == Side::a ? a : b;
            const Cells& other = side == Side::a ? b : a;
            if (pattern.explains(x, other, comparison, side, line)) return PatternMatch{&pattern, side, line};
            if (!pattern.either_side) break;
        }
    }
    return std::nullopt;
}

}  // namespace image
