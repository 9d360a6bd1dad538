// --compare A B: two images, each read as a load file is (-F, its extension
// or its content; --offset for both; FFh in the cells a file does not give),
// compared cell by cell without the port:
//
//   1A3: A 5A, B 58
//   3 of 2048 cells differ
//   bits: 0 are 1 in A where B has 0, 3 are 0 in A where B has 1
//   B lost charge or was not fully written         (image/difference_patterns.h)
//
// or "all 2048 cells match". Status 0 when they match, 3 when they do not.
#pragma once

#include <string>
#include <vector>

#include "batch/operation_settings.h"
#include "image/image_comparison.h"
#include "seam/shown_text.h"

namespace batch {

// The lines for the comparison of a with b, named as the lines name them
// (already shown): "A" and "B", "the chip" and a known image's name. The
// cells' lines give each file address after offset where it is not 0.
std::vector<ShownText> difference_lines(const image::ChipCells& a, const image::ChipCells& b,
                                        const image::ImageComparison& comparison, const std::string& name_a,
                                        const std::string& name_b, uint64_t offset);

int compare_files(const OperationSettings& settings, const std::string& a, const std::string& b);

}  // namespace batch
