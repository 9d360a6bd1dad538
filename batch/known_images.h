// The images --identify knows: every image file in the known folders (by
// its extension: .bin .rom .img .raw, .hex .ihx .ihex, .s19 .s28 .s37 .srec
// .mot .sx; read at offset 0, FFh in the cells it does not give), named by
// its file name without the extension, and every line of a *.sha1 file
// there (image/sha1_list.h), named as the line names it. The folders are
// taken in order, the files of each in the order of their names; a folder
// that is not there is passed over in silence, a file that cannot be read or
// is no image with a note on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/operation_settings.h"
#include "image/image_comparison.h"

namespace batch {

// At most this many cells from a known image is a near match.
inline constexpr int NEAR_MATCH_CELLS = 16;

struct KnownImage {
    std::string name;   // as a line shows it
    std::string where;  // the file: the image itself, or the list that names it
    std::string sha1;   // of the 2048 cells
    std::optional<image::ChipCells> cells;  // an image file's (a list gives only the sum)
};

std::vector<KnownImage> gather_known_images(const OperationSettings& settings, const std::vector<std::string>& folders);

struct Identification {
    std::vector<const KnownImage*> exact;  // every known image that holds the cells
    // Otherwise the image file that differs in the fewest cells (the first of
    // equals), where those are at most NEAR_MATCH_CELLS; with the comparison
    // of its cells (A) with the ones identified (B).
    const KnownImage* nearest = nullptr;
    image::ImageComparison difference;
};

Identification identify_cells(const image::ChipCells& cells, const std::vector<KnownImage>& known);

}  // namespace batch
