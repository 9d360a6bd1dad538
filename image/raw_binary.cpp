#include "image/raw_binary.h"

namespace image {

// A raw image holds no addresses: its first byte is cell 0 whatever the
// offset, which only the text formats' addresses are taken relative to.
LoadResult read_raw_binary(std::string_view content, uint64_t) {
    if (content.size() > size_t(EAROM_CELLS)) {
        return {ChipImage(), LoadFault{0, "a raw image of " + std::to_string(content.size()) +
                                              " bytes is longer than the chip's " + std::to_string(EAROM_CELLS) + " (give -F ihex or -F srec "
                                              "for a text file)"}};
    }
    if (content.empty()) return {ChipImage(), LoadFault{0, "the file is empty: no byte to burn"}};
    ImageBuilder builder;
    for (size_t cell = 0; cell < content.size(); ++cell) builder.put(cell, static_cast<uint8_t>(content[cell]));
    return {builder.image(), std::nullopt};
}

std::string write_raw_binary(const ChipImage& image, uint64_t) {
    return std::string(reinterpret_cast<const char*>(image.cells.data()), image.cells.size());
}

}  // namespace image
