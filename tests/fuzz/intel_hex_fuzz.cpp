// Arbitrary bytes as an Intel-hex file: the reader gives an image or one
// fault on a line the file has; an accepted file's image written out again
// reads back the same; a refused file gives no cell.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/intel_hex.h"
#include "tests/fuzz/reference_model.h"

using reference::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    // The offset from the first bytes, so that address records meet it too.
    uint64_t offset = 0;
    if (size >= 2) offset = (uint64_t(data[0]) << 16 | uint64_t(data[1]) << 8) & 0xFFFF800;
    const image::LoadResult result = image::read_intel_hex(content, offset);

    int lines = 0;
    for (size_t i = 0; i < size; ++i) {
        const bool cr = content[i] == '\r';
        lines += cr || (content[i] == '\n' && (i == 0 || content[i - 1] != '\r'));
    }
    if (size > 0 && content.back() != '\r' && content.back() != '\n') ++lines;

    if (result.fault) {
        require(result.fault->line >= 0 && result.fault->line <= lines, "a fault on a line the file does not have");
        require(!result.fault->message.empty(), "a fault without its message");
        require(result.image.given_count() == 0, "a refused file gave cells");
        return 0;
    }
    const std::string written = image::write_intel_hex(result.image, offset);
    const image::LoadResult back = image::read_intel_hex(written, offset);
    require(!back.fault, "the writer's own output was refused");
    require(back.image.cells == result.image.cells, "the image written out read back otherwise");
    require(back.image.given_count() == EAROM_CELLS, "the writer left out cells");
    return 0;
}
