/*
 * Turns the pattern that image::line_fault_hint finds in a whole chip image into one sentence for
 * the user, or into nothing where it finds none. The sentence joins what the cells show with a
 * closing advice that names the suspect lines and the line test. An address pattern goes before a
 * data pattern, so a note speaks of one kind only.
 */
#include "batch/line_hint.h"

#include <bit>
#include <vector>

#include "batch/line_names.h"
#include "batch/report.h"
#include "seam/hex_digits.h"

namespace batch {
namespace {

std::string cell_text(unsigned address) { return hex_digits(address, 3); }

// "cells 400-7FF repeat 000-3FF": the first block of the line's repeat.
std::string repeat_text(int line) {
    if (line == 0) return "each odd cell repeats the even one below it";
    const unsigned bit = 1u << line;
    const std::string first = "cells " + cell_text(bit) + "-" + cell_text(2 * bit - 1) + " repeat 000-" + cell_text(bit - 1);
    return line == SOCKET_ADDRESS_LINE_COUNT - 1 ? first : first + ", and so on up the chip";
}

std::string advice(const std::vector<std::string>& lines) {
    return "; if the chip should not hold that, " + listed(lines) + " may not reach the socket; earom --line-test checks " +
           (lines.size() == 1 ? "it" : "them");
}

}  // namespace

std::optional<std::string> line_hint_text(const image::ChipCells& cells) {
    const std::optional<image::LineHint> hint = image::line_fault_hint(cells);
    if (!hint) return std::nullopt;
    std::vector<std::string> lines;
    if (hint->address_lines != 0) {
        std::vector<std::string> names;
        int only = -1;
        for (int line = 0; line < SOCKET_ADDRESS_LINE_COUNT; ++line) {
            if ((hint->address_lines >> line & 1) == 0) continue;
            only = line;
            names.push_back(SOCKET_ADDRESS_LINES[line].name);
            lines.push_back(line_with_pin_text(SOCKET_ADDRESS_LINES[line]));
        }
        const std::string what = lines.size() == 1
                                     ? repeat_text(only)
                                     : "the cells repeat across " + listed(names) +
                                           " (each cell with one of them set repeats the one without)";
        return what + advice(lines);
    }
    // Without address lines the hint must carry a data bit, as countr_zero of an empty mask gives
    // no usable index. Of several bits the lowest is the one named.
    const int bit = std::countr_zero(hint->data_bits.mask);
    lines.push_back(line_with_pin_text(SOCKET_DATA_LINES[bit]));
    const std::string what = "bit " + std::to_string(bit) + " is " + ((hint->data_bits.levels >> bit & 1) != 0 ? "1" : "0") +
                             " in every cell";
    return what + " while the other bits vary" + advice(lines);
}

void report_line_hint(const image::ChipCells& cells) {
    if (const std::optional<std::string> text = line_hint_text(cells)) report_note(ShownText::own(*text));
}

}  // namespace batch
