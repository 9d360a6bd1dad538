/*
 * Hashes the bytes in one pass with Nettle and spells the digest with the high half of each byte
 * first, so 0xA9 gives "a9".
 */
#include "image/sha1_text.h"

#include <nettle/sha1.h>

#include <cstdint>

namespace image {

std::string sha1_text(std::string_view bytes) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xF];
    }
    return text;
}

}  // namespace image
