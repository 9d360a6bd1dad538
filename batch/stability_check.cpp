/*
 * Reads the cells of the chip over and over and reports those that gave more than one value.
 * stability_check first fills a table of counts by cell and value in two passes, and only then
 * judges the cells, so the result lines come after all the reading. A cell with two or more values
 * goes through unstable_cell_line, which sorts its values and joins the texts of read_values_text
 * and bit_list.
 */
#include "batch/stability_check.h"

#include <algorithm>
#include <array>

#include "batch/report.h"
#include "console/break_key.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"
#include "seam/seam.h"

namespace batch {
namespace {

constexpr size_t MOST_VALUES_SHOWN = 4;

std::string times(int count) { return counted(count, "time", "times").text(); }

}  // namespace

std::string read_values_text(int address, const std::vector<ValueCount>& ordered) {
    std::string line = hex_digits(static_cast<unsigned>(address), 3) + ": read ";
    // Runs one entry past the limit on purpose: with five values or more, the fifth turn adds
    // "..." and ends the list.
    for (size_t i = 0; i < ordered.size() && i <= MOST_VALUES_SHOWN; ++i) {
        if (i > 0) line += ", ";
        line += i == MOST_VALUES_SHOWN ? "..." : hex_digits(ordered[i].value, 2) + " " + times(ordered[i].count);
    }
    return line;
}

std::string bit_list(uint8_t bits) {
    std::string list;
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(bit);
    }
    return list;
}

std::string unstable_cell_line(int address, std::vector<ValueCount> counts) {
    std::sort(counts.begin(), counts.end(), [](const ValueCount& a, const ValueCount& b) {
        return a.count != b.count ? a.count > b.count : a.value < b.value;
    });
    uint8_t differing = 0;
    // Gathers the bits in which the values do not all agree; the choice of counts[0] as reference
    // does not change the result. 5A and 58 give 02, shown as bit 1; a further 5B adds 01, shown
    // as "0,1".
    for (const ValueCount& count : counts) differing |= static_cast<uint8_t>(count.value ^ counts[0].value);
    return read_values_text(address, counts) + "; unstable bits " + bit_list(differing);
}

int stability_check(const OperationSettings& settings, int reads) {
    // How often each cell read each value: 2048 x 256 counts of at most
    // MOST_STABILITY_READS.
    std::vector<std::array<uint16_t, 256>> counts(EAROM_CELLS);
    // The first pass takes the odd read: 65 reads are split into 33 and 32, and the least, 2, into
    // 1 and 1.
    const int first_pass = (reads + 1) / 2;
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass over the cells has its own line: "stability 2 1024/2048 cells".
        ProgressReport progress(settings, pass == 0 ? "stability 1" : "stability 2", EAROM_CELLS);
        const int burst = pass == 0 ? first_pass : reads - first_pass;
        for (EAROM_ADDRESS address = 0; address < EAROM_CELLS; ++address) {
            // Between two cells the 8255 is in mode 80h, as a read leaves it.
            ACT_ON_BREAK();
            progress.update(address);
            // The address stays held for the whole burst and is released before the next cell. The
            // break key is looked at before the hold, so it is acted on while no cell is held.
            HOLD_ON_CHIP(address);
            std::array<uint16_t, 256>& cell = counts[static_cast<size_t>(address)];
            // A count reaches at most the number of reads, 10000, which fits in 16 bits.
            for (int i = 0; i < burst; ++i) ++cell[static_cast<size_t>(READ_HELD_CELL())];
            RELEASE_HOLD();
        }
    }
    int unstable = 0;
    std::array<uint8_t, EAROM_CELLS> held{};
    for (EAROM_ADDRESS address = 0; address < EAROM_CELLS; ++address) {
        std::vector<ValueCount> values;
        const std::array<uint16_t, 256>& cell = counts[static_cast<size_t>(address)];
        for (int value = 0; value < 256; ++value) {
            if (cell[static_cast<size_t>(value)] != 0) {
                values.push_back({static_cast<uint8_t>(value), cell[static_cast<size_t>(value)]});
            }
        }
        // One value means a steady cell, and it is kept for the log. An unstable cell leaves its
        // place in held at 0, which is why held is reported only when there is none.
        if (values.size() < 2) {
            if (!values.empty()) held[static_cast<size_t>(address)] = values.front().value;
            continue;
        }
        ++unstable;
        report_result(ShownText::own(unstable_cell_line(address, values)));
    }
    report(UnstableCells{unstable});
    // The chip's contents for the log where every cell held one value.
    if (unstable == 0) report(CellsKnown{held});
    const ShownText each = decimal(reads);
    if (unstable == 0) {
        report_result("all " + decimal(EAROM_CELLS) + " cells read the same " + each + " times each");
        return DONE_STATUS;
    }
    report_result(decimal(unstable) + " of " + decimal(EAROM_CELLS) + " cells unstable over " + each + " reads each");
    return CHIP_DIFFERS_STATUS;
}

}  // namespace batch
