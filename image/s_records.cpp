/*
 * Reads S-records into a chip image and writes an image out as S-records. In reading, parse checks
 * each line whole, the data of S1 to S3 records goes through the ImageBuilder at the record's
 * address, and a running count of those records is held against S5 and S6 records. The first fault
 * ends the read with a line number. Writing settles one address length for the data and end
 * records, and record_line builds each line with its count and checksum.
 */
#include "image/s_records.h"

#include <algorithm>
#include <cstdio>

#include "seam/hex_digits.h"
#include "image/text_lines.h"

namespace image {

namespace {

// The bytes of the address field of each record type; 0 for S4, which no
// tool writes.
constexpr int address_bytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// The result is cut at 127 characters, so this suits short messages with bounded values.
std::string printf_text(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// One record line, checked whole; an empty result when it is good.
struct Record {
    int type;
    uint64_t address;
    // A view into the text given to parse: it lasts no longer than that text.
    std::string_view data;  // hexadecimal digits, two per byte
};

// The text must hold at least one character and have its trailing blanks removed, as
// read_s_records does. The record is filled in only after the last check has passed.
std::optional<std::string> parse(std::string_view text, Record& record) {
    if (text[0] != 'S') return "not an S-record: the line does not start with 'S'";
    if (text.size() < 2) return "record cut short: no record type after 'S'";
    const char type = text[1];
    // This has to come before the type digit is used as an index into address_bytes.
    if (type < '0' || type > '9' || type == '4') {
        const auto byte = static_cast<unsigned char>(type);
        if (byte >= 0x20 && byte <= 0x7E) return printf_text("record type S%c is not known", type);
        return "record type byte " + hex_digits(byte, 2) + " after 'S' is not known";
    }
    for (size_t at = 2; at < text.size(); ++at) {
        if (hex_digit_value(text[at]) < 0) return not_hex_message(text[at]);
    }
    if (text.size() < 4) return "record cut short: no byte count";
    const int count = hex_byte_at(text, 2);
    const int address_length = address_bytes[type - '0'];
    // The count covers address, data and checksum, so an S1 record needs at least 2 + 1 = 3.
    if (count < address_length + 1) {
        return printf_text("byte count %d is too small for an S%c record (at least %d)", count, type,
                           address_length + 1);
    }
    // Four characters (S, type, count) come before what the count covers: 13h needs 4 + 2 * 19 =
    // 42.
    const size_t needed = 4 + 2 * size_t(count);
    if (text.size() < needed) {
        return printf_text("record cut short: the byte count says %d bytes, the line holds %d", count,
                           int(text.size() - 4) / 2);
    }
    if (text.size() > needed) {
        return printf_text("%d characters after the checksum (the byte count says %d bytes)",
                           int(text.size() - needed), count);
    }
    unsigned sum = 0;
    // Count, address and data are summed, the checksum left out; it must be the complement of the
    // sum's low byte. In S9030000FC the sum is 03 and its complement FC.
    for (size_t at = 2; at + 2 < needed; at += 2) sum += hex_byte_at(text, at);
    const uint8_t checksum = hex_byte_at(text, needed - 2);
    if (uint8_t(~sum) != checksum) {
        return "bad checksum: the record says " + hex_digits(checksum, 2) + ", its bytes give " +
               hex_digits(uint8_t(~sum), 2);
    }
    record.type = type - '0';
    record.address = 0;
    for (int i = 0; i < address_length; ++i) record.address = record.address * 256 + hex_byte_at(text, 4 + 2 * size_t(i));
    // What lies between address and checksum: an S1 record with count 13h leaves 19 - 2 - 1 = 16
    // bytes, 32 digits.
    record.data = text.substr(4 + 2 * size_t(address_length), 2 * (size_t(count) - size_t(address_length) - 1));
    return std::nullopt;
}

}  // namespace

LoadResult read_s_records(std::string_view content, uint64_t offset) {
    ImageBuilder builder(offset);
    uint64_t data_records = 0;
    bool ended = false;
    bool counted_last = false;  // the last record was a count (S5, S6)
    for (const TextLine& line : text_lines(content)) {
        if (is_blank_line(line.text)) continue;
        const auto fault = [&](std::string message) { return LoadResult{ChipImage(), LoadFault{line.number, message}}; };
        if (ended) return fault("data after the end record");
        Record record{};
        if (const auto problem = parse(without_trailing_blanks(line.text), record)) return fault(*problem);
        // Set anew for each record, so a count record followed by more data no longer passes as
        // the file's end.
        counted_last = record.type == 5 || record.type == 6;
        switch (record.type) {
            case 1:
            case 2:
            case 3:
                ++data_records;
                for (size_t i = 0; i < record.data.size() / 2; ++i) {
                    if (const auto problem = builder.put(record.address + i, hex_byte_at(record.data, 2 * i))) {
                        return fault(*problem);
                    }
                }
                break;
            case 5:
            case 6:
                // A count record carries its number in the address field. It is compared with the
                // data records so far, so one in mid-file must match too.
                if (record.address != data_records) {
                    return fault(printf_text("the count record says %llu data records, the file has %llu before it",
                                             static_cast<unsigned long long>(record.address),
                                             static_cast<unsigned long long>(data_records)));
                }
                break;
            case 7:
            case 8:
            case 9: ended = true; break;
            default: break;  // S0: a header, of no use to a chip
        }
    }
    // Tools end a file with an end record, or (srec_cat without a start
    // address) with a count record: a file with neither was cut short.
    if (!ended && !counted_last) {
        // Split again only to find the last line's number.
        const std::vector<TextLine> lines = text_lines(content);
        return {ChipImage(), LoadFault{lines.empty() ? 0 : lines.back().number,
                                       lines.empty() ? "the file holds no records"
                                                     : "the file ends without an end record (S7, S8 or S9) or a "
                                                       "count record (S5, S6): cut short?"}};
    }
    return {builder.image(), std::nullopt};
}

namespace {

// With a count of 0, data may be null: the inserted range is empty. The address goes out high byte
// first, cut to address_length bytes.
std::string record_line(char type, int address_length, uint64_t address, const uint8_t* data, int count) {
    std::vector<uint8_t> bytes{uint8_t(address_length + count + 1)};
    for (int i = address_length - 1; i >= 0; --i) bytes.push_back(uint8_t(address >> (8 * i)));
    bytes.insert(bytes.end(), data, data + count);
    unsigned sum = 0;
    for (const uint8_t byte : bytes) sum += byte;
    bytes.push_back(uint8_t(~sum));
    std::string line{'S', type};
    for (const uint8_t byte : bytes) line += hex_digits(byte, 2);
    return line + "\n";
}

}  // namespace

std::string write_s_records(const ChipImage& image, uint64_t offset, int address_bytes) {
    // S1 and S9 while the addresses fit 16 bits, then S2 and S8, then S3 and S7.
    const uint64_t top = offset + EAROM_LAST_ADDRESS;
    const int needed = top <= 0xFFFF ? 2 : top <= 0xFFFFFF ? 3 : 4;
    // The length asked for can widen the addresses but not narrow them: offset FF00h puts the last
    // cell at 106FFh, which takes 3 bytes even if 2 were asked for.
    const int address_length = std::max(needed, std::min(address_bytes, 4));
    const char data_type = char('1' + address_length - 2);
    // Data types go up with the length while end types go down: 2 bytes give S1 and S9, 3 give S2
    // and S8, 4 give S3 and S7.
    const char end_type = char('9' - (address_length - 2));
    std::string text = record_line('0', 2, 0, nullptr, 0);
    constexpr int per_record = 16;
    for (int cell = 0; cell < EAROM_CELLS; cell += per_record) {
        // Each record takes a full 16 cells, which relies on EAROM_CELLS being a multiple of
        // per_record; otherwise the last one would read past the image.
        text += record_line(data_type, address_length, offset + uint64_t(cell), image.cells.data() + cell, per_record);
    }
    return text + record_line(end_type, address_length, 0, nullptr, 0);
}

}  // namespace image
