// A mutator for the text formats' fuzz targets: libFuzzer's own mutation, then,
// for every other input, each line that looks like an Intel-hex record or an
// S-record given the checksum its bytes need. A changed digit nearly always
// breaks a record's checksum, and the reader refuses the record before it looks
// at anything else; without this, a record that passes and means something new
// (a base of 8000h or more, say) takes two matching changes at once, which
// random mutation rarely makes and coverage does not lead to. The input as
// mended is what the target then runs and judges, so no check is weakened.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace mending {

inline int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline void put_hex(uint8_t* at, unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    at[0] = uint8_t(digits[(value >> 4) & 0xF]);
    at[1] = uint8_t(digits[value & 0xF]);
}

// The line data[first, end): its byte pairs from `from` on, the last one the checksum.
inline void mend_line(uint8_t* data, size_t first, size_t end) {
    const bool intel_hex = data[first] == ':';
    const bool s_record = data[first] == 'S' && end - first > 2 && data[first + 1] >= '0' && data[first + 1] <= '9';
    if (!intel_hex && !s_record) return;
    const size_t from = first + (intel_hex ? 1 : 2);
    const size_t digits = end - from;
    if (digits < 4 || digits % 2 != 0) return;
    unsigned sum = 0;
    for (size_t at = from; at + 2 < end; at += 2) {
        const int high = hex_value(data[at]), low = hex_value(data[at + 1]);
        if (high < 0 || low < 0) return;
        sum += unsigned(high * 16 + low);
    }
    put_hex(data + end - 2, intel_hex ? (0x100 - (sum & 0xFF)) & 0xFF : 0xFF - (sum & 0xFF));
}

inline void mend_checksums(uint8_t* data, size_t size) {
    size_t first = 0;
    for (size_t at = 0; at <= size; ++at) {
        if (at < size && data[at] != '\r' && data[at] != '\n') continue;
        if (at > first) mend_line(data, first, at);
        first = at + 1;
    }
}

}  // namespace mending

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 2 == 0) mending::mend_checksums(data, size);
    return size;
}
