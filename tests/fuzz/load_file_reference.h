// What the batch write must make of a load file, worked out here from the
// three formats alone (a second reading, not the program's own): either the
// cells the file gives, or the line of the first fault (0 for a raw image).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reference {

enum class Format { intel_hex, s_records, raw };

struct LoadOutcome {
    std::optional<int> fault_line;   // set: the file is refused
    std::map<uint32_t, uint8_t> cells;  // cell, value: when it is not
};

inline int digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline bool starts_with_mark(const std::string& bytes) { return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// ':' or 'S' and a digit first, after a byte-order mark and blanks, tabs and
// line ends; anything else is a raw image.
inline Format detected_format(const std::string& bytes) {
    size_t at = starts_with_mark(bytes) ? 3 : 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (at < bytes.size() && bytes[at] == ':') return Format::intel_hex;
    if (at + 1 < bytes.size() && bytes[at] == 'S' && bytes[at + 1] >= '0' && bytes[at + 1] <= '9') return Format::s_records;
    return Format::raw;
}

// The text's lines, numbered from 1, without their ends (CR LF, CR or LF).
inline std::vector<std::string> numbered_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t at = starts_with_mark(bytes) ? 3 : 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
        } else {
            line.push_back(c);
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

// A record line as bytes: the digits after its first character, two by two,
// blanks and tabs at its end dropped; nothing when any other character is in it
// or the digits are odd in number.
inline std::optional<std::vector<uint8_t>> record_bytes(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::vector<uint8_t> bytes;
    for (size_t at = 1; at < line.size(); at += 2) {
        if (digit((unsigned char)line[at]) < 0) return std::nullopt;
        if (at + 1 >= line.size()) return std::nullopt;
        if (digit((unsigned char)line[at + 1]) < 0) return std::nullopt;
        bytes.push_back(uint8_t(digit((unsigned char)line[at]) * 16 + digit((unsigned char)line[at + 1])));
    }
    return bytes;
}

// Cells of a file whose addresses are taken relative to offset; a byte outside
// the chip, or a second value for a cell, is a fault.
struct Cells {
    uint64_t offset;
    std::map<uint32_t, uint8_t> cells;
    bool put(uint64_t address, uint8_t value) {
        if (address < offset || address - offset >= 2048) return false;
        const auto cell = uint32_t(address - offset);
        const auto found = cells.find(cell);
        if (found != cells.end() && found->second != value) return false;
        cells[cell] = value;
        return true;
    }
};

inline bool blank(const std::string& line) { return line.find_first_not_of(std::string(" \t\0", 3)) == std::string::npos; }

inline LoadOutcome read_intel_hex(const std::string& bytes, uint64_t offset) {
    Cells cells{offset, {}};
    uint64_t base = 0;
    bool segmented = false, ended = false;
    const std::vector<std::string> lines = numbered_lines(bytes);
    for (size_t index = 0; index < lines.size(); ++index) {
        const int number = int(index + 1);
        const std::string& line = lines[index];
        if (blank(line)) continue;
        if (ended || line[0] != ':') return {number, {}};
        const auto record = record_bytes(line);
        if (!record || record->size() < 5 || record->size() != 5u + (*record)[0]) return {number, {}};
        unsigned sum = 0;
        for (uint8_t b : *record) sum += b;
        if (sum % 256 != 0) return {number, {}};
        const std::vector<uint8_t>& r = *record;
        const unsigned count = r[0], address = r[1] * 256u + r[2], type = r[3];
        const uint64_t word = count >= 2 ? r[4] * 256u + r[5] : 0;
        if (type > 5) return {number, {}};
        const unsigned wanted[6] = {count, 0, 2, 4, 2, 4};
        if (count != wanted[type] || (type >= 2 && address != 0)) return {number, {}};
        if (type == 0) {
            for (unsigned i = 0; i < count; ++i) {
                const uint64_t at = segmented ? base + ((address + i) & 0xFFFF) : base + address + i;
                if (!cells.put(at, r[4 + i])) return {number, {}};
            }
        }
        if (type == 1) ended = true;
        if (type == 2) base = word * 16, segmented = true;
        if (type == 4) base = word * 65536, segmented = false;
    }
    if (!ended) return {int(lines.size()), {}};
    return {std::nullopt, cells.cells};
}

inline LoadOutcome read_s_records(const std::string& bytes, uint64_t offset) {
    Cells cells{offset, {}};
    uint64_t data_records = 0;
    bool ended = false, counted = false;
    const std::vector<std::string> lines = numbered_lines(bytes);
    for (size_t index = 0; index < lines.size(); ++index) {
        const int number = int(index + 1);
        const std::string& line = lines[index];
        if (blank(line)) continue;
        if (ended || line[0] != 'S' || line.size() < 2 || line[1] < '0' || line[1] > '9' || line[1] == '4') {
            return {number, {}};
        }
        const int type = line[1] - '0';
        const auto record = record_bytes(line.substr(1));  // the digits after "Sn"
        if (!record || record->empty()) return {number, {}};
        const std::vector<uint8_t>& r = *record;
        const size_t address_length = (type == 2 || type == 6 || type == 8) ? 3 : (type == 3 || type == 7) ? 4 : 2;
        if (r[0] < address_length + 1 || r.size() != size_t(r[0]) + 1) return {number, {}};
        unsigned sum = 0;
        for (uint8_t b : r) sum += b;
        if (sum % 256 != 255) return {number, {}};
        uint64_t address = 0;
        for (size_t i = 0; i < address_length; ++i) address = address * 256 + r[1 + i];
        if (type >= 1 && type <= 3) {
            ++data_records;
            for (size_t i = 1 + address_length; i + 1 < r.size(); ++i) {
                if (!cells.put(address + (i - 1 - address_length), r[i])) return {number, {}};
            }
        }
        if ((type == 5 || type == 6) && address != data_records) return {number, {}};
        if (type >= 7) ended = true;
        counted = type == 5 || type == 6;
    }
    if (!ended && !counted) return {int(lines.size()), {}};
    return {std::nullopt, cells.cells};
}

inline LoadOutcome read_raw(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > 2048) return {0, {}};
    LoadOutcome outcome;
    for (size_t i = 0; i < bytes.size(); ++i) outcome.cells[uint32_t(i)] = uint8_t(bytes[i]);
    return outcome;
}

// A text file's tail of Ctrl-Z and padding (blanks, tabs, NULs, line ends),
// from its first Ctrl-Z on, as DOS tools wrote it.
inline std::string text_before_end_of_file_padding(const std::string& bytes) {
    size_t tail = bytes.size();
    while (tail > 0 && std::string("\x1A \t\r\n\0", 6).find(bytes[tail - 1]) != std::string::npos) --tail;
    const size_t mark = bytes.find('\x1A', tail);
    return mark == std::string::npos ? bytes : bytes.substr(0, mark);
}

inline LoadOutcome read_format(const std::string& bytes, Format format, uint64_t offset) {
    switch (format) {
        case Format::intel_hex: return read_intel_hex(text_before_end_of_file_padding(bytes), offset);
        case Format::s_records: return read_s_records(text_before_end_of_file_padding(bytes), offset);
        case Format::raw: return read_raw(bytes);
    }
    return read_raw(bytes);
}

// A file that gives no cell (an end record alone) is refused as a whole.
inline LoadOutcome read_load_file(const std::string& bytes, Format format, uint64_t offset) {
    LoadOutcome outcome = read_format(bytes, format, offset);
    if (!outcome.fault_line && outcome.cells.empty()) outcome.fault_line = 0;
    return outcome;
}

}  // namespace reference
