/*
 * Runs March C- over every cell of the chip, names what fails and restores the old contents.
 * CellTest::run sets the 8255's mode, reads each cell into reads_.before, hands those values to a
 * CellsPutBack, and only then starts writing. The march fills reads_, march::classify turns a
 * completed set into faults, and find_aggressors spends extra writes on coupled bits that still
 * lack a partner. From the march on a break is only kept, so that control reaches put_back before
 * the run ends. The result lines come after the put-back, and the status last.
 */
#include "batch/cell_test.h"

#include <bit>
#include <optional>
#include <set>
#include <vector>

#include "batch/cells_put_back.h"
#include "batch/march_test.h"
#include "batch/report.h"
#include "console/break_key.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"

namespace batch {
namespace {

using march::CellFault;
using march::FaultClass;

// A screenful of faults is enough to see what is wrong; the count says the rest.
constexpr size_t MOST_FAULT_LINES = 64;
// More faulty cells than this point to the socket's lines rather than the chip.
constexpr size_t MANY_FAULTY_CELLS = 64;

std::string cell_text(unsigned address) { return hex_digits(address, 3); }

// Words one fault for the operator. one_cell needs its partner set, since it is dereferenced
// without a test. A coupled fault leaves the switch and is worded by what is known of its
// aggressor: the exact bit, or only the side it lies on.
std::string fault_line(const CellFault& fault) {
    const std::string bit = cell_text(fault.address) + " bit " + std::to_string(fault.bit) + ": ";
    switch (fault.kind) {
        case FaultClass::stuck_at_0: return bit + "stuck at 0";
        case FaultClass::stuck_at_1: return bit + "stuck at 1";
        case FaultClass::cannot_rise: return bit + "cannot rise";
        case FaultClass::cannot_fall: return bit + "cannot fall";
        case FaultClass::one_cell: return cell_text(fault.address) + " and " + cell_text(*fault.partner) + ": one cell";
        case FaultClass::unexplained: return bit + "fails March C-, and no single fault explains its reads";
        case FaultClass::coupled: break;
    }
    if (fault.partner) {
        return bit + "coupled to " + cell_text(*fault.partner) + " bit " + std::to_string(fault.partner_bit);
    }
    const char* side = fault.aggressor_below && fault.aggressor_above ? "below or above it"
                       : fault.aggressor_below                     ? "below it"
                                                                   : "above it";
    return bit + "coupled to a cell " + side + " (not found)";
}

// "about 11 min 38 s", "about 40 s": to the second, so that an operator can
// hold the run to it.
std::string about(uint64_t us) {
    const uint64_t seconds = (us + 500'000) / 1'000'000;
    if (seconds < 60) return "about " + std::to_string(seconds) + " s";
    return "about " + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

// "every cell 20 times (40960 writes, about 11 min 38 s)": the run's writes and time.
std::string writes_text() {
    // Ties the header's 20 to the march itself: 4 backgrounds of 5 writes each. A change to either
    // side alone stops the build instead of misstating the cost.
    static_assert(CELL_TEST_WRITES_PER_CELL == march::BACKGROUND_COUNT * march::WRITES_PER_CELL);
    return "every cell " + std::to_string(CELL_TEST_WRITES_PER_CELL) + " times (" +
           std::to_string(CELL_TEST_WRITES_PER_CELL * EAROM_CELLS) + " writes, " + about(cell_test_floor_us()) + ")";
}

// The faulty cells: each address with a fault, and both of a shared cell.
size_t faulty_cells(const std::vector<CellFault>& faults) {
    // A set, because one cell can have several faults: bits 1 and 5 of 1A3 stuck count as one
    // cell, while 200 and 600 answering as one count as two.
    std::set<uint16_t> cells;
    for (const CellFault& fault : faults) {
        cells.insert(fault.address);
        if (fault.kind == FaultClass::one_cell) cells.insert(*fault.partner);
    }
    return cells.size();
}

class CellTest {
public:
    explicit CellTest(const OperationSettings& settings) : settings_(settings) {}

    int run() {
        WRITE_8255('D', MODE_ALL_OUTPUTS);
        read_every_cell();
        std::vector<CellsPutBack::Cell> record;
        // Pushed in address order, so a cell's position in the record equals its address. That
        // lets now, below, be indexed by address although put_back takes it in the record's order.
        for (int address = 0; address < EAROM_CELLS; ++address) {
            record.push_back({static_cast<uint16_t>(address), reads_.before[static_cast<size_t>(address)]});
        }
        CellsPutBack cells(settings_, "cell-test", record);

        HOLD_BREAK(true);
        const bool done = run_march(cells);
        std::vector<CellFault> faults;
        std::vector<std::optional<uint8_t>> now(EAROM_CELLS);
        int search_writes = 0;
        if (done) {
            // Only a finished march is classified. After a break now stays empty, and put_back
            // reads each cell for itself.
            for (int address = 0; address < EAROM_CELLS; ++address) now[static_cast<size_t>(address)] = reads_.last(address);
            faults = march::classify(reads_);
            search_writes = find_aggressors(cells, faults, now);
        }
        // Still held: a first break during the put-back waits for its end.
        // After a fault a write into one cell may have changed another: the
        // chip is read again, and what lost its value written again.
        const CellsPutBack::Outcome outcome = cells.put_back(now, faults.empty() ? 1 : 3, &settings_);

        if (done) {
            for (size_t i = 0; i < faults.size() && i < MOST_FAULT_LINES; ++i) result(fault_line(faults[i]));
            if (faults.size() > MOST_FAULT_LINES) {
                result("and " + std::to_string(faults.size() - MOST_FAULT_LINES) + " faults more");
            }
            if (search_writes > 0) {
                result("the aggressors of the coupled bits were looked for with " + std::to_string(search_writes) +
                       (search_writes == 1 ? " more write" : " more writes"));
            }
            const size_t faulty = faulty_cells(faults);
            if (faulty > MANY_FAULTY_CELLS) {
                result("so many faulty cells point to the socket's lines rather than the chip: earom --line-test "
                       "checks them");
            }
            result(faulty == 0 ? "all " + std::to_string(EAROM_CELLS) + " cells pass March C- with " +
                                     std::to_string(march::BACKGROUND_COUNT) + " backgrounds"
                               : std::to_string(faulty) + " of " + std::to_string(EAROM_CELLS) + " cells faulty");
        } else {
            result("cell test stopped before its end: nothing is known of the cells");
        }
        result(put_back_text(outcome));
        END_AFTER_KEPT_BREAK();
        // Faults of the chip outrank a failed put-back: FAULT_STATUS is left for a run whose march
        // found none, yet some cell did not take its old value back.
        if (!faults.empty()) return CHIP_DIFFERS_STATUS;
        return outcome.not_put_back.empty() ? DONE_STATUS : FAULT_STATUS;
    }

private:
    void result(const std::string& text) { report_result(ShownText::own(text)); }

    void read_every_cell() {
        ProgressReport progress(settings_, "read", EAROM_CELLS);
        for (int address = 0; address < EAROM_CELLS; ++address) {
            ACT_ON_BREAK();
            progress.update(address);
            reads_.before[static_cast<size_t>(address)] = static_cast<uint8_t>(READ_EAROM(address));
        }
    }

    // The four backgrounds' March C-; false when a break stopped it.
    bool run_march(CellsPutBack& cells) {
        constexpr int visits = march::BACKGROUND_COUNT * march::ELEMENT_COUNT;
        ProgressReport progress(settings_, "march", EAROM_CELLS);
        for (int background = 0; background < march::BACKGROUND_COUNT; ++background) {
            int read = 0;
            for (int e = 0; e < march::ELEMENT_COUNT; ++e) {
                const march::Element& element = march::ELEMENTS[e];
                for (int step = 0; step < EAROM_CELLS; ++step) {
                    if (BREAK_KEPT() != 0) return false;
                    // Scales all the visits to the chip's cell count, so the progress runs once
                    // from 0 to 2047: the start of the third of 4 backgrounds gives 1024.
                    progress.update(((background * march::ELEMENT_COUNT + e) * EAROM_CELLS + step) / visits);
                    const int address = march::address_at(element, step);
                    for (int i = 0; i < element.count; ++i) {
                        const march::Operation& operation = element.operations[i];
                        const uint8_t value = march::value_of(background, operation.one);
                        if (operation.write) {
                            cells.write(address, value);
                        } else {
                            // read counts the reads of the elements before this one and i is the
                            // place within it, so the slots stay consecutive only while an
                            // element's reads come ahead of its writes.
                            reads_.at(background, read + i, address) = static_cast<uint8_t>(READ_EAROM(address));
                        }
                    }
                }
                for (int i = 0; i < element.count; ++i) read += element.operations[i].write ? 0 : 1;
            }
        }
        return true;
    }

    // The aggressor of each coupled bit that is a cell of its own, by
    // writes into the cells where it may be, nearest first: a write that
    // changes the aggressor's bits inverts the victim's. Returns the writes.
    int find_aggressors(CellsPutBack& cells, std::vector<CellFault>& faults, std::vector<std::optional<uint8_t>>& now) {
        int writes = 0;
        for (CellFault& fault : faults) {
            // Skips bits whose partner is already set, and those with an empty mask, for which the
            // XOR below would write the old value back and show nothing.
            if (fault.kind != FaultClass::coupled || fault.partner || fault.aggressor_bits == 0) continue;
            const auto victim_bit = static_cast<uint8_t>(1u << fault.bit);
            const auto victim = [&] { return static_cast<uint8_t>(READ_EAROM(fault.address)) & victim_bit; };
            uint8_t seen = victim();
            for (const int candidate : march::aggressor_search_order(fault)) {
                if (BREAK_KEPT() != 0) return writes;
                const size_t at = static_cast<size_t>(candidate);
                if (!now[at]) now[at] = static_cast<uint8_t>(READ_EAROM(candidate));
                cells.write(candidate, static_cast<uint8_t>(*now[at] ^ fault.aggressor_bits));
                // The new value has not been read back, so the entry is emptied: a later fault's
                // search, or put_back, reads the cell afresh.
                now[at].reset();
                ++writes;
                const uint8_t after = victim();
                if (after == seen) continue;
                seen = after;
                // That cell: now its bits one at a time.
                int found_bit = -1;
                for (int bit = 0; bit < 8 && found_bit < 0; ++bit) {
                    if ((fault.aggressor_bits >> bit & 1) == 0) continue;
                    // With a single suspected bit the first write has already proved it, and no
                    // further write is needed.
                    if (std::popcount(fault.aggressor_bits) == 1) {
                        found_bit = bit;
                        break;
                    }
                    // Read anew, as the cell now holds the flipped pattern. With a mask of 05, bit
                    // 0 is flipped alone, then bit 2 if the victim stayed as it was.
                    const auto holds = static_cast<uint8_t>(READ_EAROM(candidate));
                    cells.write(candidate, static_cast<uint8_t>(holds ^ (1u << bit)));
                    ++writes;
                    const uint8_t again = victim();
                    if (again != seen) found_bit = bit;
                    seen = again;
                }
                // When no single flip repeats the change the partner stays unset, and fault_line
                // reports the aggressor as not found. The search ends at this candidate either
                // way.
                if (found_bit >= 0) {
                    fault.partner = static_cast<uint16_t>(candidate);
                    fault.partner_bit = found_bit;
                }
                break;
            }
            // The search may have inverted the victim, so put_back must read it rather than rely
            // on the march's last read.
            now[fault.address].reset();
        }
        return writes;
    }

    const OperationSettings& settings_;
    march::Reads reads_;
};

}  // namespace

std::string cell_test_cost() {
    return "writes " + writes_text() + "; the chip is put back afterwards";
}

int cell_test(const OperationSettings& settings) {
    // Returns before a CellTest exists, so a dry run sends no mode word, reads no cell and opens
    // no journal.
    if (settings.dry_run) {
        report(DryRun{});
        report_result(
            ShownText::own("would write " + writes_text() + " and put the chip back afterwards; nothing written"));
        return DONE_STATUS;
    }
    return CellTest(settings).run();
}

}  // namespace batch
