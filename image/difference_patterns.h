// What the differences between two images of one chip suggest, where one
// pattern explains every one of them: B lost charge (every differing bit 1
// in B where A has 0), an address line that did not reach the chip when B
// was read (B's cells with that line high copy those with it low), a data
// line stuck in B's read (one bit the same in every cell of B), or another
// image altogether (more than half the cells differ). Each pattern is
// looked for in B, then in A; the first row of the table that explains
// everything is the one said.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "image/image_comparison.h"

namespace image {

enum class Side { a, b };

struct DifferencePattern;

struct PatternMatch {
    const DifferencePattern* pattern;
    Side side;     // the image the suggestion is about
    int line = 0;  // the address or data line it names, where it names one

    // The suggestion, the images named as the caller names them ("B", "the chip").
    std::string text(const std::string& name_a, const std::string& name_b) const;
};

struct DifferencePattern {
    const char* name;        // "lost-charge", "address-line", ...
    // The suggestion: {side} is the image it is about, {line} the line's number.
    const char* suggestion;
    // Whether the pattern explains every difference with x as the image it is
    // about (other the other one); the line it names in line.
    bool (*explains)(const ChipCells& x, const ChipCells& other, const ImageComparison& comparison, Side x_side, int& line);
    bool either_side;  // looked for in B, then in A; otherwise once, for both
};

// The table, in the order its rows are tried.
std::span<const DifferencePattern> difference_patterns();

// The first pattern that explains every difference between a and b, where
// comparison (compare_images(a, b)) has at least one.
std::optional<PatternMatch> pattern_explaining(const ChipCells& a, const ChipCells& b, const ImageComparison& comparison);

}  // namespace image
