#include "image/checksums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdio>

namespace image {

Checksums checksums_of(const ChipImage& chip) {
    Checksums sums;
    for (const uint8_t cell : chip.cells) sums.sum16 = static_cast<uint16_t>(sums.sum16 + cell);
    sums.crc32 = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), chip.cells.data(), static_cast<uInt>(chip.cells.size())));
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, chip.cells.size(), chip.cells.data());
    sha1_digest(&context, SHA1_DIGEST_SIZE, sums.sha1.data());
    return sums;
}

std::string checksums_text(const Checksums& sums) {
    char text[128];
    std::snprintf(text, sizeof text, "sum16 %04x, crc32 %08x, sha1 ", unsigned{sums.sum16}, unsigned{sums.crc32});
    std::string line = text;
    for (const uint8_t byte : sums.sha1) {
        std::snprintf(text, sizeof text, "%02x", unsigned{byte});
        line += text;
    }
    return line;
}

}  // namespace image
