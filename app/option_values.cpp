/*
 * Turns argument text into typed values in two layers. The helpers read hexadecimal, decimal and
 * port names and give an empty optional or false for malformed text; the parse functions add each
 * option's range and word the fault. Ranges are checked before a value is narrowed, so the casts
 * lose nothing. All parsers but parse_format and parse_port leave their output untouched when they
 * refuse. No state is shared, so calls may come in any order.
 */
#include "app/option_values.h"

#include "batch/read_vote.h"
#include "batch/stability_check.h"
#include "seam/hex_digits.h"
#include "seam/chip_geometry.h"
#include "seam/quoted_word.h"

namespace app {
namespace {

// Where the digits start: after a 0x or 0X that has digits after it.
size_t digits_start(const std::string& text) {
    // A bare "0x" is not taken as a prefix: the digits then start at 0, and the 'x' is refused as
    // a digit.
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
}

// Hexadecimal digits, with or without 0x, at most max_digits of them.
std::optional<uint64_t> hex_number(const std::string& text, size_t max_digits) {
    const size_t start = digits_start(text);
    // The limit counts leading zeros too, so with 4 digits 0378 passes and 00378 does not. Callers
    // ask for at most 8 digits, which keeps the 64-bit value from overflowing.
    if (text.size() == start || text.size() - start > max_digits) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = hex_digit_value(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

// Decimal digits, at most ten of them and at most most.
std::optional<uint64_t> decimal_number(const std::string& text, uint64_t most) {
    // Ten digits reach at most 9999999999, which fits in 64 bits, so the sum cannot wrap before it
    // is compared with the limit.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

// "parport0" as /sys/class/parport and dmesg name a port: its ppdev node.
bool is_port_name(const std::string& text) {
    const std::string stem = "parport";
    if (text.size() <= stem.size() || text.compare(0, stem.size(), stem) != 0) return false;
    return text.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

}  // namespace

std::optional<uint8_t> byte_value(const std::string& text) {
    const size_t start = digits_start(text);
    if (text.size() == start) return std::nullopt;
    // Leading zeros go before the two-digit limit applies: 0x005A leaves 5A, while 1FF keeps three
    // digits and is refused. Text of zeros alone leaves nothing to parse, hence the separate 0.
    const size_t significant = text.find_first_not_of('0', start);
    if (significant == std::string::npos) return 0;
    const auto value = hex_number(text.substr(significant), 2);
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::string parse_fill_byte(const std::string& text, uint8_t& byte) {
    const auto value = byte_value(text);
    if (!value) return "needs a hexadecimal byte 00 to FF, not " + quoted_word(text);
    byte = *value;
    return "";
}

std::string parse_cells(const std::string& text, uint16_t& address, std::vector<uint8_t>& values) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return "needs ADDR=XX[,XX...] (such as 1F0=00,3A), not " + quoted_word(text);
    const auto first = hex_number(text.substr(0, equals), 8);
    const std::string last = hex_digits(EAROM_LAST_ADDRESS);
    if (!first || *first > static_cast<uint64_t>(EAROM_LAST_ADDRESS)) {
        return "needs a hexadecimal cell address from 0 to " + last + " before '=', not " +
               quoted_word(text.substr(0, equals));
    }
    std::vector<uint8_t> bytes;
    size_t start = equals + 1;
    for (;;) {
        const size_t comma = text.find(',', start);
        // With 1F0=00,3A the words are 00, then 3A, which runs to the end. An empty word, as after
        // a trailing comma, fails in byte_value, so at least one byte is certain.
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto value = byte_value(word);
        if (!value) return "needs hexadecimal bytes 00 to FF after '=', not " + quoted_word(word);
        bytes.push_back(*value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The sum is the address just past the last byte written, so it may equal the number of cells
    // but not exceed it.
    if (*first + bytes.size() > static_cast<uint64_t>(EAROM_CELLS)) {
        return "writes past the chip: " + std::to_string(bytes.size()) + " bytes from " +
               quoted_word(text.substr(0, equals)) + " go beyond the last cell, " + last;
    }
    // Both outputs are set only here, once the whole list has passed.
    address = static_cast<uint16_t>(*first);
    values = bytes;
    return "";
}

std::string parse_format(const std::string& text, std::optional<image::FileFormat>& format) {
    // Assigned before the check, so an unknown name leaves format empty rather than at its former
    // value.
    format = image::format_named(text);
    if (!format) return "needs ihex, srec or bin, not " + quoted_word(text);
    return "";
}

std::string parse_offset(const std::string& text, uint64_t& offset) {
    // The last cell's address must fit in 32 bits, as every format writes it.
    const auto value = hex_number(text, 8);
    if (!value || *value > 0xFFFFF800) {
        return "needs a hexadecimal address from 0 to FFFFF800 (such as F800), not " + quoted_word(text);
    }
    offset = *value;
    return "";
}

std::string parse_pc_port(const std::string& text, bool& original) {
    if (text != "bidirectional" && text != "original") return "needs bidirectional or original, not " + quoted_word(text);
    original = text == "original";
    return "";
}

// A path (absolute, or relative with a '/': ./lp-link, dev/parport0) names
// the device, a port's name its node in /dev, anything else an I/O base.
std::string parse_port(const std::string& text, platform::PortRequest& request) {
    // Cleared first, so a request used before cannot keep a device beside a new I/O base. The '/'
    // test precedes the name test: ./parport0 stays a path as typed.
    request = {};
    if (text.find('/') != std::string::npos) {
        request.device = text;
        return "";
    }
    if (is_port_name(text)) {
        request.device = "/dev/" + text;
        return "";
    }
    const auto base = hex_number(text, 4);
    // 0x378 is 888, a multiple of 4, and passes; 0x37A is 890 and does not. 0xFFFC is the highest
    // multiple of 4 in 16 bits.
    if (!base || *base < 0x100 || *base > 0xFFFC || *base % 4 != 0) {
        return "needs a device such as /dev/parport0 or an I/O base such as 0x378 (a multiple of 4 from 0x100 to "
               "0xfffc), not " +
               quoted_word(text);
    }
    request.io_base = static_cast<uint16_t>(*base);
    return "";
}

std::string parse_stability_reads(const std::string& text, int& reads) {
    const auto value = decimal_number(text, batch::MOST_STABILITY_READS);
    // decimal_number checks only the upper limit, so the lower one is tested here. The message
    // spells out both limits and has to follow the constants.
    if (!value || *value < static_cast<uint64_t>(batch::LEAST_STABILITY_READS)) {
        return "needs a number of reads from 2 to 10000, not " + quoted_word(text);
    }
    reads = static_cast<int>(*value);
    return "";
}

std::string parse_whole_reads(const std::string& text, int& reads) {
    const auto value = decimal_number(text, batch::MOST_WHOLE_READS);
    if (!value || *value < static_cast<uint64_t>(batch::LEAST_WHOLE_READS)) {
        return "needs a number of whole reads from 2 to 100, not " + quoted_word(text);
    }
    reads = static_cast<int>(*value);
    return "";
}

std::string parse_merge_rule(const std::string& text, batch::MergeRule& rule) {
    const auto named = batch::merge_rule_named(text);
    if (!named) return "needs majority, and or or, not " + quoted_word(text);
    rule = *named;
    return "";
}

std::string parse_run_number(const std::string& text, int& run) {
    // The limit is the largest 32-bit int, so the cast below keeps the number; zero passes
    // decimal_number and is refused separately.
    const auto value = decimal_number(text, 0x7FFFFFFF);
    if (!value || *value == 0) return "needs a run's number as --history lists it (1, 2, ...), not " + quoted_word(text);
    run = static_cast<int>(*value);
    return "";
}

std::string parse_seed(const std::string& text, uint32_t& seed) {
    // Zero is a valid seed, so only malformed text or a number beyond 32 bits is refused.
    const auto value = decimal_number(text, 0xFFFFFFFFu);
    if (!value) return "needs a number from 0 to 4294967295, not " + quoted_word(text);
    seed = static_cast<uint32_t>(*value);
    return "";
}

}  // namespace app
