/*
 * Checks the cable, reads the probe cells, judges the data lines by patterns through cell 0 and
 * the address lines by distinct bytes written into probes that read alike, then puts the old bytes
 * back. LineTest does the chip access, the functions in batch::lines draw the conclusions, and the
 * free functions here turn those into text gathered in Findings. The old bytes must be read before
 * the first write, since they serve both as evidence and for the put-back. While the chip is
 * changed a break is only kept, so the steps ask BREAK_KEPT and stop early.
 */
#include "batch/line_test.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "batch/cable_check.h"
#include "batch/cells_put_back.h"
#include "batch/line_diagnosis.h"
#include "batch/line_names.h"
#include "batch/report.h"
#include "console/break_key.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"
#include "seam/programmer_cable.h"

namespace batch {
namespace {

using lines::FaultKind;
using lines::LineFault;

std::string cell_text(unsigned address) { return hex_digits(address, 3); }
std::string byte_text(unsigned value) { return hex_digits(value & 0xFF, 2); }

// "cells 000, 001 and 003"
std::string cells_text(const std::vector<uint16_t>& addresses) {
    std::vector<std::string> cells;
    for (const uint16_t address : addresses) cells.push_back(cell_text(address));
    return listed(cells);
}

// "check 8255 PB7 (pin 25) to the socket", "check 8255 PB3 (pin 21) and PB4 (pin 22) to the socket"
std::string check_text(const SOCKET_LINE& line) { return "check 8255 " + port_pin_text(line) + " to the socket"; }
std::string check_text(const SOCKET_LINE& line, const SOCKET_LINE& other) {
    return "check 8255 " + port_pin_text(line) + " and " + port_pin_text(other) + " to the socket";
}

std::string address_fault_line(const LineFault& fault) {
    const SOCKET_LINE& line = SOCKET_ADDRESS_LINES[fault.line];
    const unsigned bit = 1u << fault.line;
    if (fault.kind == FaultKind::not_reaching) {
        const std::string answer = fault.line == 0 ? "cell 001 answers as 000"
                                                   : "cells " + cell_text(bit) + "-" + cell_text(2 * bit - 1) +
                                                         " answer as 000-" + cell_text(bit - 1);
        return std::string(line.name) + " does not reach the socket (stuck at 0 or 1, or open): " + answer + "; " +
               check_text(line);
    }
    // What is left is a short, as judge_address_lines proposes no other kind; only a short has a
    // second line, and other would be -1 without one.
    const SOCKET_LINE& other = SOCKET_ADDRESS_LINES[fault.other];
    const unsigned both = bit | 1u << fault.other;
    // With A0 and A1 shorted, addresses 001 and 002 each drive one of the two lines high: where
    // low wins both fall to 000, where high wins both rise to 003.
    const unsigned as = fault.kind == FaultKind::shorted_low_wins ? 0 : both;
    return std::string(line.name) + " and " + other.name + " are shorted: cells " + cell_text(bit) + " and " +
           cell_text(1u << fault.other) + " answer as " + cell_text(as) + "; " + check_text(line, other);
}

std::string data_fault_line(const LineFault& fault) {
    const SOCKET_LINE& line = SOCKET_DATA_LINES[fault.line];
    switch (fault.kind) {
        case FaultKind::stuck_low: return std::string(line.name) + " reads 0 whatever is written: " + check_text(line);
        case FaultKind::stuck_high:
            return std::string(line.name) + " reads 1 whatever is written (stuck at 1, or open): " + check_text(line);
        // Only the two shorts go on past the switch: judge_data_lines does not propose
        // not_reaching, for which other would be no valid index.
        default: break;
    }
    const SOCKET_LINE& other = SOCKET_DATA_LINES[fault.other];
    const char* how = fault.kind == FaultKind::shorted_low_wins ? "each reads 0 unless both are written 1"
                                                                : "each reads 1 if either is written 1";
    return std::string(line.name) + " and " + other.name + " are shorted: " + how + "; " + check_text(line, other);
}

// The data lines of a mask ("D1 and D4"), their bits ("bits 1 and 4"), their pins.
std::vector<int> bits_of(uint8_t mask) {
    std::vector<int> bits;
    for (int bit = 0; bit < lines::DATA_LINES; ++bit) {
        if ((mask >> bit & 1) != 0) bits.push_back(bit);
    }
    return bits;
}

std::string data_lines_text(uint8_t mask) {
    std::vector<std::string> names;
    for (const int bit : bits_of(mask)) names.push_back(SOCKET_DATA_LINES[bit].name);
    return listed(names);
}

std::string bits_text(uint8_t mask) {
    std::vector<std::string> bits;
    for (const int bit : bits_of(mask)) bits.push_back(std::to_string(bit));
    return (bits.size() == 1 ? "bit " : "bits ") + listed(bits);
}

std::string data_pins_text(uint8_t mask) {
    std::vector<std::string> pins;
    for (const int bit : bits_of(mask)) pins.push_back(port_pin_text(SOCKET_DATA_LINES[bit]));
    return "check 8255 " + listed(pins) + " to the socket";
}

// What the test found, as the lines it shows.
struct Findings {
    std::vector<std::string> address;
    std::vector<std::string> data;
    bool line_fault = false;       // status 3
    bool data_line_fault = false;  // no read shows what a cell held
};

// Sets data_line_fault just where the lines themselves are suspect. A fault of cell 0 alone counts
// for the status too, but lets the address test run, since the lines still carry its bytes
// unchanged.
void judge_data(const lines::DataVerdict& verdict, Findings& found) {
    if (verdict.wrong_bits == 0) {
        found.data.push_back("data lines D0-D7: each reaches the socket");
        return;
    }
    found.line_fault = true;
    if (verdict.cell_at_fault) {
        found.data.push_back("data lines D0-D7: each reaches the socket, as the other cells show; cell 000 does not "
                             "hold " + bits_text(verdict.wrong_bits) +
                             " as written: the cell's own fault, which earom --cell-test names");
        return;
    }
    found.data_line_fault = true;
    if (verdict.unexplained) {
        found.data.push_back("data lines: " + data_lines_text(verdict.wrong_bits) +
                             " do not read back as written through cell 000, and no fault of one or two lines "
                             "explains it; " + data_pins_text(verdict.wrong_bits));
        return;
    }
    for (const LineFault& fault : verdict.faults) found.data.push_back(data_fault_line(fault));
}

// Faulty cells alone do not take away the sentence that each line reaches the socket, yet they set
// line_fault, so they lead to the same status as a line does. The flag is only added to, as
// judge_data may have set it before.
void judge_address(const lines::AddressVerdict& verdict, Findings& found) {
    if (verdict.faults.empty() && verdict.unexplained.empty()) {
        found.address.push_back("address lines A0-A10: each reaches the socket");
    }
    for (const LineFault& fault : verdict.faults) found.address.push_back(address_fault_line(fault));
    for (const std::vector<uint16_t>& group : verdict.unexplained) {
        found.address.push_back("cells " + cells_text(group) +
                                " answer as one, which no fault of one or two address lines explains; check 8255 "
                                "PB0-PB7 (pins 18-25) and PC0-PC2 (pins 14-16) to the socket");
    }
    for (const lines::AddressVerdict::CellFault& cell : verdict.faulty_cells) {
        found.address.push_back("cell " + cell_text(cell.address) + " does not hold what is written (wrote " +
                                byte_text(cell.wrote) + ", reads " + byte_text(cell.read) +
                                "): the cell's own fault, which earom --cell-test names");
    }
    found.line_fault = found.line_fault || !verdict.faults.empty() || !verdict.unexplained.empty() ||
                       !verdict.faulty_cells.empty();
}

// The put-back's line, and the cells that may not hold again what they held.
std::string put_back_line(const CellsPutBack::Outcome& outcome, const std::vector<uint16_t>& uncertain) {
    if (uncertain.empty()) return put_back_text(outcome);
    const std::string doubt = "could not put back " + cells_text(uncertain) +
                              " for certain: with a data line at fault no read shows what " +
                              (uncertain.size() == 1 ? "it" : "they") + " held";
    // Where the put-back neither wrote a cell nor failed at one, its own text is left out and the
    // doubt stands alone.
    if (outcome.written.empty() && outcome.not_put_back.empty()) return doubt;
    return put_back_text(outcome) + "; " + doubt;
}

// The cable check's events, held back: the line test shows them all only
// when the check fails, and otherwise its last line.
class HeldEvents final : public Report {
public:
    void take(const Event& event) override { events.push_back(event); }
    std::vector<Event> events;
};

class LineTest {
public:
    explicit LineTest(const OperationSettings& settings) : settings_(settings) {}

    int run() {
        if (!cable_passes()) return FAULT_STATUS;
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        const std::vector<uint16_t> probes = lines::address_probes();
        std::vector<uint8_t> old;
        for (const uint16_t probe : probes) old.push_back(static_cast<uint8_t>(READ_EAROM(probe)));
        // Indexes into probes, not addresses. If 000 and 400 both read FF, both are chosen; a
        // probe whose byte is its own is left alone and costs no write.
        const std::vector<size_t> chosen = lines::probes_to_write(old);
        // Cell 0 (the first probe) takes the data lines' patterns in any case.
        std::vector<CellsPutBack::Cell> record{{probes[0], old[0]}};
        // Cell 0 is in the record already, so index 0 is passed over; otherwise the cell would
        // stand there twice.
        for (const size_t i : chosen) {
            if (i != 0) record.push_back({probes[i], old[i]});
        }
        CellsPutBack cells(settings_, "line-test", record);
        // Runs parallel to record: entry i tells what the cell of record[i] was last read to hold,
        // and an empty one that this is not known. Entry 0 is cell 0.
        std::vector<std::optional<uint8_t>> now(record.size());

        HOLD_BREAK(true);
        Findings found;
        // The data lines first: the address lines are told apart by the bytes
        // they carry.
        std::vector<lines::DataReading> readings;
        for (const uint8_t pattern : lines::data_patterns()) {
            // Asked before each write, so that after a break no further pattern goes into the
            // chip.
            if (BREAK_KEPT() != 0) break;
            cells.write(0, pattern);
            readings.push_back({pattern, static_cast<uint8_t>(READ_EAROM(0))});
            now[0] = readings.back().read;
        }
        // After a break the readings may stop short of the full set of patterns, and too few could
        // fit several faults or none, so nothing is judged. The old bytes go along as other reads:
        // if pattern 08 comes back as 00 but some probe read with bit 3 set, D3 is not stuck low
        // and the cell is to blame.
        if (BREAK_KEPT() == 0) judge_data(lines::judge_data_lines(readings, old), found);
        if (BREAK_KEPT() == 0 && !found.data_line_fault) {
            test_address_lines(probes, old, chosen, cells, now, found);
        } else if (BREAK_KEPT() == 0) {
            // Even through a faulty data line two different reads prove two different cells, so
            // with no byte shared among the probes the address lines are settled without a write.
            found.address.push_back(chosen.empty()
                                        ? "address lines A0-A10: each reaches the socket (each cell probed holds a "
                                          "byte of its own)"
                                        : "address lines A0-A10: not checked: with a data line at fault, writes "
                                          "would not tell the cells apart");
        }
        // Still held: a first break during the put-back waits for its end.
        const CellsPutBack::Outcome outcome = cells.put_back(now);
        // Written through a data line at fault, a cell holds what the line
        // let through, and what it held was read through the same line.
        std::vector<uint16_t> uncertain;
        if (found.data_line_fault) {
            // Cell 0 took the patterns, so it is in doubt even if the put-back did not write it: a
            // faulty line can make its byte look like the old one. The loop passes over it so that
            // it is named once.
            uncertain.push_back(0);
            for (const uint16_t address : outcome.written) {
                if (address != 0) uncertain.push_back(address);
            }
        }
        for (const std::string& line : found.address) result(line);
        for (const std::string& line : found.data) result(line);
        result(put_back_line(outcome, uncertain));
        // Comes after the put-back and the result lines, so that a kept break loses neither.
        END_AFTER_KEPT_BREAK();
        // A fault found goes before a failed put-back in the status; the put-back's line above
        // still tells of the cells concerned.
        if (found.line_fault) return CHIP_DIFFERS_STATUS;
        return outcome.not_put_back.empty() ? DONE_STATUS : FAULT_STATUS;
    }

private:
    void result(const std::string& text) { report_result(ShownText::own(text)); }

    bool cable_passes() {
        HeldEvents held;
        int status;
        {
            // The braces end the holding before anything is reported below. Otherwise the events
            // would go back into held, whose vector would grow while it is being walked.
            const ReportInstalled holding(held);
            status = cable_check(settings_);
        }
        if (status != DONE_STATUS) {
            for (const Event& event : held.events) report(event);
            return false;
        }
        // Walked from the end, so the first result line met is the last one reported; events of
        // other kinds after it are dropped.
        for (auto event = held.events.rbegin(); event != held.events.rend(); ++event) {
            if (std::holds_alternative<ResultLine>(*event)) {
                report(*event);
                break;
            }
        }
        return true;
    }

    // Writes a different byte into each chosen probe and reads them back only when all are
    // written; probes that reach one cell then read the byte of the last write there. With A10
    // open, 000 given 5A and 400 given 5C both read 5C.
    void test_address_lines(const std::vector<uint16_t>& probes, const std::vector<uint8_t>& old,
                            const std::vector<size_t>& chosen, CellsPutBack& cells,
                            std::vector<std::optional<uint8_t>>& now, Findings& found) {
        // The bytes the other probes hold, which no write repeats.
        std::vector<uint8_t> kept;
        for (size_t i = 0; i < probes.size(); ++i) {
            if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) kept.push_back(old[i]);
        }
        // There is a byte for each chosen probe: of the 128 bytes of even parity the 24 probes can
        // keep back at most 24.
        const std::vector<uint8_t> values = lines::probe_values(chosen.size(), kept);
        for (size_t order = 0; order < chosen.size(); ++order) {
            // Leaves the address lines unjudged. The cells written so far stay unknown in now,
            // which is how the put-back learns that their bytes cannot be relied on.
            if (BREAK_KEPT() != 0) return;
            cells.write(probes[chosen[order]], values[order]);
            // Not known until read: another probe's write may land in its cell.
            now[static_cast<size_t>(cells.index_of(probes[chosen[order]]))].reset();
        }
        std::vector<uint8_t> after;
        // Must stay a loop of its own: read straight after its write, each probe would show its
        // own byte and no shared cell would come to light. No break is asked for here, as reads
        // change nothing.
        for (size_t order = 0; order < chosen.size(); ++order) {
            after.push_back(static_cast<uint8_t>(READ_EAROM(probes[chosen[order]])));
            now[static_cast<size_t>(cells.index_of(probes[chosen[order]]))] = after.back();
        }
        judge_address(lines::judge_address_lines(probes, chosen, values, after), found);
    }

    const OperationSettings& settings_;
};

}  // namespace

int line_test(const OperationSettings& settings) { return LineTest(settings).run(); }

}  // namespace batch
