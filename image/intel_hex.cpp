/*
 * Turns Intel hex text into a chip image and back. Reading takes one line at a time: decode checks
 * a record whole before its bytes are used, address records set the base for the data records
 * after them, and each data byte goes to the ImageBuilder at its full address. The first fault
 * ends the read with its line number. Writing goes through the cells in order and puts a linear
 * address record before the data whenever the upper 16 address bits change.
 */
#include "image/intel_hex.h"

#include <vector>

#include "seam/hex_digits.h"
#include "image/text_lines.h"

namespace image {
namespace {

enum RecordType : int { DATA = 0, END = 1, SEGMENT_BASE = 2, SEGMENT_START = 3, LINEAR_BASE = 4, LINEAR_START = 5 };

// The fields of one record, or the message of what is wrong with it.
struct Record {
    int count = 0;
    unsigned address = 0;
    int type = 0;
    std::vector<uint8_t> data;
};

// Gives nullopt for a good record. The line must hold at least one character; read_intel_hex
// passes over blank lines before the call. The order of the checks matters: digits first, then
// length, checksum and the type's own rules, each relying on those before it.
std::optional<std::string> decode(std::string_view line, Record& record) {
    if (line[0] != ':') return "a record starts with ':', not " + shown_character(line[0]);
    // Blanks after the checksum are tolerated (an editor's leftovers); nothing else.
    const std::string_view digits = without_trailing_blanks(line.substr(1));
    for (const char c : digits) {
        if (hex_digit_value(c) < 0) return not_hex_message(c);
    }
    auto byte_at = [&](size_t index) { return hex_byte_at(digits, 2 * index); };
    // The shortest record is 5 bytes: count, two of address, type and checksum. This has to hold
    // before the count itself can be read.
    if (digits.size() < 10) return std::string("record cut short");
    record.count = byte_at(0);
    // A count of 10h asks for 2 * (5 + 16) = 42 digits. An odd digit count fails one of the two
    // tests below, since wanted is even.
    const size_t wanted = 2 * (5 + static_cast<size_t>(record.count));
    if (digits.size() < wanted) return std::string("record cut short");
    if (digits.size() > wanted) {
        return "record longer than its byte count (" + hex_digits(static_cast<unsigned>(record.count), 2) + ") says";
    }
    unsigned sum = 0;
    // The checksum byte is summed too, so a good record comes to 0 modulo 256: 00 00 00 01 FF adds
    // up to 100h.
    for (size_t i = 0; i < wanted / 2; ++i) sum += byte_at(i);
    if ((sum & 0xFF) != 0) return std::string("bad checksum");
    record.address = static_cast<unsigned>(byte_at(1)) * 256 + byte_at(2);
    record.type = byte_at(3);
    record.data.clear();
    for (int i = 0; i < record.count; ++i) record.data.push_back(byte_at(4 + static_cast<size_t>(i)));

    auto needs = [&](int count, const char* what) -> std::optional<std::string> {
        if (record.count != count) {
            return std::string(what) + " record holds " + std::to_string(count) + " bytes, not " +
                   std::to_string(record.count);
        }
        // An end record may carry any address; the other types checked here must have 0 in that
        // field.
        if (record.type != END && record.address != 0) {
            return std::string(what) + " record has the address field 0000, not " + hex_digits(record.address, 4);
        }
        return std::nullopt;
    };
    switch (record.type) {
        case DATA: return std::nullopt;
        case END: return needs(0, "an end");
        case SEGMENT_BASE: return needs(2, "an extended segment address");
        case LINEAR_BASE: return needs(2, "an extended linear address");
        case SEGMENT_START: return needs(4, "a start segment address");
        case LINEAR_START: return needs(4, "a start linear address");
        default: return "record type " + hex_digits(static_cast<unsigned>(record.type), 2) + " is not known";
    }
}

}  // namespace

LoadResult read_intel_hex(std::string_view content, uint64_t offset) {
    ImageBuilder builder(offset);
    auto fault = [&](int line, std::string message) { return LoadResult{ChipImage(), LoadFault{line, std::move(message)}}; };

    // The base that address records set: a segment's (wrapping within its
    // 64 KiB) or a linear one.
    uint64_t base = 0;
    bool segmented = false;
    bool ended = false;
    int line_number = 0;
    Record record;
    for (const TextLine& line : text_lines(content)) {
        line_number = line.number;
        // Editors and tools leave blanks and NUL padding, after the end record most of all.
        if (is_blank_line(line.text)) continue;
        if (ended) return fault(line_number, "data after the end record");
        if (const auto message = decode(line.text, record)) return fault(line_number, *message);

        // Only the address records use this value, and decode has made sure that they hold two
        // bytes. The count test keeps shorter records from being read past their data.
        const uint64_t value = record.count >= 2 ? static_cast<uint64_t>(record.data[0]) * 256 + record.data[1] : 0;
        switch (record.type) {
            case DATA:
                for (int i = 0; i < record.count; ++i) {
                    const uint64_t in_segment = record.address + static_cast<unsigned>(i);
                    // In a segment the offset wraps: two bytes at FFFFh land at base + FFFFh and
                    // base + 0. With a linear base the second goes to base + 10000h.
                    const uint64_t address = segmented ? base + (in_segment & 0xFFFF) : base + in_segment;
                    if (const auto message = builder.put(address, record.data[static_cast<size_t>(i)])) {
                        return fault(line_number, *message);
                    }
                }
                break;
            case END: ended = true; break;
            case SEGMENT_BASE:
                // A segment value counts units of 16 bytes: 1000h gives base 10000h, the same as
                // 0001h in a linear record.
                base = value * 16;
                segmented = true;
                break;
            case LINEAR_BASE:
                base = value << 16;
                segmented = false;
                break;
            default: break;  // a start address: checked, not needed for a chip
        }
    }
    if (!ended) {
        return fault(line_number, line_number == 0 ? "the file holds no records"
                                                   : "the file ends without an end record (:00000001FF): cut short?");
    }
    return LoadResult{builder.image(), std::nullopt};
}

// CR LF ends every line, as the format was defined and as objcopy writes it;
// every reader (this program's burn among them) also takes it.
std::string write_intel_hex(const ChipImage& image, uint64_t offset) {
    std::string text;
    auto put_record = [&](unsigned address, int type, const uint8_t* bytes, int count) {
        text += ":" + hex_digits(static_cast<unsigned>(count), 2) + hex_digits(address & 0xFFFF, 4) +
                hex_digits(static_cast<unsigned>(type), 2);
        unsigned sum = static_cast<unsigned>(count) + (address >> 8 & 0xFF) + (address & 0xFF) + static_cast<unsigned>(type);
        for (int i = 0; i < count; ++i) {
            text += hex_digits(bytes[i], 2);
            sum += bytes[i];
        }
        // The two's complement of the sum's low byte. The outer mask turns 100h, which a low byte
        // of 0 gives, into 00.
        text += hex_digits((0x100 - (sum & 0xFF)) & 0xFF, 2);
        text += "\r\n";
    };
    uint64_t upper = 0;  // the upper 16 address bits in force (0 until a 04 record says otherwise)
    int cell = 0;
    while (cell < EAROM_CELLS) {
        const uint64_t address = offset + static_cast<uint64_t>(cell);
        if ((address >> 16) != upper) {
            upper = address >> 16;
            const uint8_t bytes[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            put_record(0, 4, bytes, 2);
        }
        // 16 bytes, never across a 64 KiB boundary.
        int count = 16;
        if (EAROM_CELLS - cell < count) count = EAROM_CELLS - cell;
        // With offset FFF8h the first record has room for 8 bytes only; the next cell is at
        // 10000h, so a 04 record comes before it.
        const uint64_t room = 0x10000 - (address & 0xFFFF);
        if (room < static_cast<uint64_t>(count)) count = static_cast<int>(room);
        put_record(static_cast<unsigned>(address & 0xFFFF), 0, &image.cells[static_cast<size_t>(cell)], count);
        cell += count;
    }
    // With a count of 0 the null pointer is never read; the line comes out as :00000001FF.
    put_record(0, 1, nullptr, 0);
    return text;
}

}  // namespace image
