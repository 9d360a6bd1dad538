// What the program must do with a record file or a typed line, worked out
// here from the file format alone, so that the fuzz targets judge the program
// by a second, independent reading and not by its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace reference {

constexpr int CELLS = 2048;
using Chip = std::array<uint8_t, CELLS>;

// Ends the fuzz run with a report that libFuzzer keeps with the input.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what.c_str());
    std::abort();
}
inline void require(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

inline int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A typed or recorded hexadecimal text as the program reads it: any other
// character counts as 0, and only the low 16 bits survive, taken as signed.
inline int16_t hex_value(const std::string& text) {
    uint32_t value = 0;
    for (unsigned char c : text) value = value * 16 + uint32_t(hex_digit(c) < 0 ? 0 : hex_digit(c));
    return int16_t(uint16_t(value & 0xFFFF));
}

// Whether a typed text's value taken whole, not cut to 16 bits, is above most.
inline bool hex_value_above(const std::string& text, uint64_t most) {
    uint64_t value = 0;
    for (unsigned char c : text) {
        value = value * 16 + uint64_t(hex_digit(c) < 0 ? 0 : hex_digit(c));
        if (value > most) return true;
    }
    return false;
}

// The record lines of a file's bytes, each with whether it was the one whose
// reading reached the end of the data. Lines end at CR LF, CR or LF; the data
// ends at the end or at the first Ctrl-Z; a line keeps its first 79 bytes.
struct Line {
    std::string text;
    bool reaches_end;
};
inline std::vector<Line> file_lines(const std::string& bytes) {
    std::string data = bytes.substr(0, bytes.find('\x1A'));
    if (data.rfind("\xEF\xBB\xBF", 0) == 0) data.erase(0, 3);  // a UTF-8 byte-order mark
    std::vector<Line> lines;
    size_t at = 0;
    while (at < data.size()) {
        std::string text;
        while (at < data.size() && data[at] != '\r' && data[at] != '\n') text.push_back(data[at++]);
        if (at < data.size()) {
            if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') ++at;
            ++at;
        }
        lines.push_back({text.substr(0, 79), at >= data.size()});
    }
    return lines;
}

// One record's effect. A record that fails any check ends the program;
// addresses past the chip end it at that byte, after the bytes before it.
// Extended address records (02, 04) set the base of later data records; an
// end record sets it back to 0.
struct RecordOutcome {
    bool ends_program = false;
    std::vector<std::pair<int, uint8_t>> bytes;  // address, value: written (burn) or compared (verify)
    bool end_record = false;
};
inline RecordOutcome record_outcome(const std::string& record, int64_t& base) {
    RecordOutcome outcome;
    auto field = [&](size_t first, size_t count) {  // 1-based, the characters present
        return first - 1 < record.size() ? record.substr(first - 1, count) : std::string();
    };
    if (record.empty() || record[0] != ':') return {true, {}};
    const int count = hex_value(field(2, 2));
    if (count > 24) return {true, {}};
    const int type = hex_value(field(8, 2));
    if (type < 0 || type > 5) return {true, {}};
    const size_t last = size_t(11 + 2 * count);
    if (record.size() < last) return {true, {}};
    unsigned sum = 0;
    for (size_t position = 2; position <= last; position += 2) {
        const int high = hex_digit(record[position - 1]), low = hex_digit(record[position]);
        if (high < 0 || low < 0) return {true, {}};
        sum += unsigned(high * 16 + low);
    }
    if (sum % 256 != 0) return {true, {}};
    if ((type == 2 || type == 4) && count != 2) return {true, {}};
    if ((type == 3 || type == 5) && count != 4) return {true, {}};
    if (type >= 2 && hex_value(field(4, 4)) != 0) return {true, {}};
    const uint16_t word = uint16_t(hex_value(field(10, 4)));
    if (type == 1) {
        base = 0;
        outcome.end_record = true;
        return outcome;
    }
    if (type == 2) base = int64_t(word) * 16;
    if (type == 4) base = int64_t(word) * 65536;
    if (type != 0) return outcome;
    const uint16_t load = uint16_t(hex_value(field(4, 4)));
    for (int i = 0; i < count; ++i) {
        const int64_t address = base + uint16_t(load + i);
        if (address >= CELLS) {
            outcome.ends_program = true;
            return outcome;
        }
        outcome.bytes.push_back({int(address), uint8_t(hex_value(field(size_t(10 + 2 * i), 2)))});
    }
    return outcome;
}

// A whole named file burned into a chip, or verified against one.
struct PassOutcome {
    bool ends_program = false;  // with the fatal report's status
    Chip chip{};                // after a burn
    int mismatches = 0;         // in a verify
};
// After an end record, lines of nothing but blanks, tabs and NULs are skipped.
inline bool filler(const std::string& text) { return text.find_first_not_of(std::string(" \t\0", 3)) == std::string::npos; }
inline PassOutcome burn(const std::string& bytes, const Chip& before) {
    PassOutcome pass;
    pass.chip = before;
    int64_t base = 0;
    bool after_end = false;
    for (const Line& line : file_lines(bytes)) {
        if (after_end && filler(line.text)) continue;
        if (line.text.empty() && line.reaches_end) break;
        const RecordOutcome record = record_outcome(line.text, base);
        after_end = record.end_record;
        for (const auto& [address, value] : record.bytes) pass.chip[size_t(address)] = value;
        if (record.ends_program) {
            // A named file is read through before the first write: a record
            // that ends the burn leaves the chip as it was.
            pass.ends_program = true;
            pass.chip = before;
            break;
        }
    }
    return pass;
}
inline PassOutcome verify(const std::string& bytes, const Chip& chip) {
    PassOutcome pass;
    pass.chip = chip;
    int64_t base = 0;
    bool after_end = false;
    for (const Line& line : file_lines(bytes)) {
        if (after_end && filler(line.text)) continue;
        if (line.text.empty() && line.reaches_end) break;
        const RecordOutcome record = record_outcome(line.text, base);
        after_end = record.end_record;
        for (const auto& [address, value] : record.bytes) pass.mismatches += chip[size_t(address)] != value;
        if (record.ends_program) {
            pass.ends_program = true;
            break;
        }
    }
    return pass;
}

// Keys as the fuzz targets type them: '\n' is Enter, 7Fh the backspace key,
// Ctrl-C (03h) the break key; every other byte is that character's key.
constexpr unsigned char ENTER_BYTE = '\n';
constexpr unsigned char BACKSPACE_BYTE = 0x7F;
constexpr unsigned char BREAK_BYTE = 0x03;

// The text a typed line gives the program: at most 126 characters are taken,
// the backspace removes the last one taken, and the first 79 are kept. A
// prompt's line drops control characters; a line of record data keeps them and
// ends the data at a Ctrl-Z, ignoring the rest of the line.
struct TypedLine {
    std::string text;
    bool data_ended = false;
    bool cut = false;  // longer than the 79 characters kept
};
inline TypedLine typed_line(const std::string& keys, bool record_data) {
    TypedLine line;
    for (unsigned char key : keys) {
        if (line.data_ended) continue;
        if (key == BACKSPACE_BYTE) {
            if (!line.text.empty()) line.text.pop_back();
            continue;
        }
        if (record_data && key == 0x1A) {
            line.data_ended = true;
            continue;
        }
        if (!record_data && key < 0x20) continue;
        if (line.text.size() >= 126) continue;
        line.text.push_back(char(key));
    }
    line.cut = line.text.size() > 79;
    line.text.resize(std::min<size_t>(line.text.size(), 79));
    return line;
}

}  // namespace reference
