// --line-test on the simulated programmer: every single fault of the lines
// between the 8255 and the socket (each address and data line stuck at 0, at
// 1, open, and each pair shorted), on an erased chip and on one with the
// example burned, is named as what it is, with the 8255 pin to check; a good
// socket passes; the chip is left as it was wherever the fault lets it hold
// its cells again, and where not, the last line names the cells that may
// differ. The expected lines are spelled out here from the board's pinout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/checksums.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"

using fakes::ProgramRig;
using fakes::plan_faults;

namespace {

// The 8255's pins: PB0-PB7 drive A0-A7, PC0-PC2 A8-A10, PA0-PA7 D0-D7.
const int PB_PINS[8] = {18, 19, 20, 21, 22, 23, 24, 25};
const int PC_PINS[3] = {14, 15, 16};
const int PA_PINS[8] = {4, 3, 2, 1, 40, 39, 38, 37};

std::string address_pin(int line) {
    if (line < 8) return "PB" + std::to_string(line) + " (pin " + std::to_string(PB_PINS[line]) + ")";
    return "PC" + std::to_string(line - 8) + " (pin " + std::to_string(PC_PINS[line - 8]) + ")";
}
std::string data_pin(int line) { return "PA" + std::to_string(line) + " (pin " + std::to_string(PA_PINS[line]) + ")"; }

std::string hex3(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03X", value);
    return text;
}

const std::string ADDRESS_GOOD = "address lines A0-A10: each reaches the socket";
const std::string DATA_GOOD = "data lines D0-D7: each reaches the socket";
const std::string ADDRESS_NOT_CHECKED =
    "address lines A0-A10: not checked: with a data line at fault, writes would not tell the cells apart";

struct Row {
    std::string fault;      // the --chip-fault text
    std::string diagnosis;  // the line that names it
    bool data_line;         // a data line's fault: the address lines are not checked
};

std::vector<Row> every_single_line_fault() {
    std::vector<Row> rows;
    for (int line = 0; line < 11; ++line) {
        const unsigned bit = 1u << line;
        const std::string answer = line == 0 ? "cell 001 answers as 000"
                                             : "cells " + hex3(bit) + "-" + hex3(2 * bit - 1) + " answer as 000-" +
                                                   hex3(bit - 1);
        const std::string named = "A" + std::to_string(line) +
                                  " does not reach the socket (stuck at 0 or 1, or open): " + answer +
                                  "; check 8255 " + address_pin(line) + " to the socket";
        for (const std::string& fault : {"address-stuck:A" + std::to_string(line) + ":0",
                                         "address-stuck:A" + std::to_string(line) + ":1",
                                         "address-open:A" + std::to_string(line)}) {
            rows.push_back({fault, named, false});
        }
        for (int other = line + 1; other < 11; ++other) {
            rows.push_back({"address-short:A" + std::to_string(line) + ":A" + std::to_string(other),
                            "A" + std::to_string(line) + " and A" + std::to_string(other) + " are shorted: cells " +
                                hex3(bit) + " and " + hex3(1u << other) + " answer as 000; check 8255 " +
                                address_pin(line) + " and " + address_pin(other) + " to the socket",
                            false});
        }
    }
    for (int line = 0; line < 8; ++line) {
        const std::string d = "D" + std::to_string(line);
        const std::string check = "check 8255 " + data_pin(line) + " to the socket";
        rows.push_back({"chip-data-stuck:" + d + ":0", d + " reads 0 whatever is written: " + check, true});
        const std::string high = d + " reads 1 whatever is written (stuck at 1, or open): " + check;
        rows.push_back({"chip-data-stuck:" + d + ":1", high, true});
        rows.push_back({"chip-data-open:" + d, high, true});
        for (int other = line + 1; other < 8; ++other) {
            const std::string e = "D" + std::to_string(other);
            rows.push_back({"chip-data-short:" + d + ":" + e,
                            d + " and " + e + " are shorted: each reads 0 unless both are written 1; check 8255 " +
                                data_pin(line) + " and " + data_pin(other) + " to the socket",
                            true});
        }
    }
    return rows;
}

std::vector<uint8_t> counter_image() {
    std::ifstream file("examples/counter.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The chip's two contents: erased, and the example burned on an erased chip.
struct Content {
    const char* name;
    std::vector<uint8_t> low_cells;  // from cell 0 on; FF above
};

std::vector<Content> contents() { return {{"erased", {}}, {"counter.hex burned", counter_image()}}; }

void load(ProgramRig& rig, const Content& content) {
    for (size_t i = 0; i < content.low_cells.size(); ++i) rig.programmer.set_cell(int(i), content.low_cells[i]);
}

std::string sha1_of(const ProgramRig& rig) {
    image::ChipImage chip;
    chip.cells = fakes::chip_of(rig);
    return image::checksums_of(chip).sha1;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The run's own lines after the self-test's verdict.
std::vector<std::string> test_lines(const ProgramRig& rig) {
    std::vector<std::string> lines = lines_of(rig.files.standard_output);
    EXPECT_GE(lines.size(), 1u);
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "self-test passed: the port, the cable and the 8255 work");
        lines.erase(lines.begin());
    }
    return lines;
}

// How many cells the last line says were put back.
int put_back_count(const std::string& line) {
    if (line.rfind("put back ", 0) != 0) return 0;
    return std::stoi(line.substr(std::string("put back ").size()));
}

TEST(LineTest, EverySingleFaultOfTheSocketsLinesIsNamedAndTheChipPutBack) {
    const std::vector<Row> rows = every_single_line_fault();
    ASSERT_EQ(rows.size(), 11u * 3 + 55 + 8u * 3 + 28);
    for (const Content& content : contents()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.fault + " on a chip " + content.name);
            ProgramRig rig;
            load(rig, content);
            plan_faults(rig, {row.fault});
            const auto before = fakes::chip_of(rig);
            const std::string sha1_before = sha1_of(rig);
            ASSERT_EQ(rig.run({"--line-test"}), 3) << rig.files.standard_output << rig.files.standard_error;
            const std::vector<std::string> lines = test_lines(rig);
            ASSERT_EQ(lines.size(), 3u) << rig.files.standard_output;
            EXPECT_EQ(lines[0], row.data_line ? ADDRESS_NOT_CHECKED : row.diagnosis);
            EXPECT_EQ(lines[1], row.data_line ? row.diagnosis : DATA_GOOD);
            EXPECT_EQ(rig.files.standard_error, "");
            EXPECT_TRUE(rig.programmer.violations().empty());
            // At most 24 writes for the address lines, 9 for the data lines, besides the put-back.
            EXPECT_LE(rig.programmer.write_pulses() - put_back_count(lines[2]), 24 + 9) << lines[2];
            if (sha1_of(rig) == sha1_before) continue;
            // A cell that differs now is one the last line names.
            const auto after = fakes::chip_of(rig);
            const size_t doubt = lines[2].find("could not put back ");
            ASSERT_NE(doubt, std::string::npos) << lines[2];
            const std::string named = lines[2].substr(doubt, lines[2].find(" for certain: with a data line at fault") - doubt);
            for (int address = 0; address < 2048; ++address) {
                if (after[size_t(address)] == before[size_t(address)]) continue;
                EXPECT_TRUE(row.data_line) << hex3(address);
                EXPECT_NE(named.find(hex3(address)), std::string::npos) << hex3(address) << ": " << lines[2];
            }
        }
    }
}

TEST(LineTest, AGoodSocketPassesAndLeavesTheChipByteForByte) {
    for (const Content& content : contents()) {
        SCOPED_TRACE(content.name);
        ProgramRig rig;
        load(rig, content);
        const auto before = fakes::chip_of(rig);
        ASSERT_EQ(rig.run({"--line-test"}), 0) << rig.files.standard_output << rig.files.standard_error;
        const std::vector<std::string> lines = test_lines(rig);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], ADDRESS_GOOD);
        EXPECT_EQ(lines[1], DATA_GOOD);
        // The erased chip's 24 probes all hold FF: each is written, and put
        // back. With the example, cell 0 holds a byte of its own and takes
        // only the data lines' patterns.
        const bool erased = content.low_cells.empty();
        const int written = erased ? 24 : put_back_count(lines[2]);
        EXPECT_EQ(lines[2], "put back " + std::to_string(written) + " cells, every byte read back");
        EXPECT_EQ(fakes::chip_of(rig), before);
        EXPECT_EQ(rig.programmer.write_pulses(), 9 + (erased ? 24 : written - 1) + written);
        // Well within a second and a half of pauses.
        EXPECT_LT(rig.clock.now_us(), 1'500'000u);
        EXPECT_EQ(rig.files.standard_error, "");
    }
}

// Where every probe holds a byte of its own, the reads alone tell the
// address lines apart: only cell 0 is written (by the data lines' test).
TEST(LineTest, ProbesThatHoldBytesOfTheirOwnAreNotWritten) {
    ProgramRig rig;
    const std::vector<int> probes = {0,     1,     2,     4,     8,     0x10,  0x20,  0x40,  0x80,  0x100, 0x200, 0x400,
                                     0x7FF, 0x7FE, 0x7FD, 0x7FB, 0x7F7, 0x7EF, 0x7DF, 0x7BF, 0x77F, 0x6FF, 0x5FF, 0x3FF};
    for (size_t i = 0; i < probes.size(); ++i) rig.programmer.set_cell(probes[i], uint8_t(0x10 + i));
    const auto before = fakes::chip_of(rig);
    ASSERT_EQ(rig.run({"--line-test"}), 0);
    const std::vector<std::string> lines = test_lines(rig);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], ADDRESS_GOOD);
    EXPECT_EQ(lines[2], "put back 1 cell, every byte read back");
    EXPECT_EQ(rig.programmer.write_pulses(), 9 + 1);
    EXPECT_EQ(fakes::chip_of(rig), before);
}

// A probed cell's own fault is not a line's.
// A cell that reads FF whatever it is given, as the erased cells around it
// do (so that the test writes it): every bit stuck at 1.
std::vector<std::string> stuck_at_ff(const std::string& cell) {
    std::vector<std::string> faults;
    for (int bit = 0; bit < 8; ++bit) faults.push_back("stuck:" + cell + ":" + std::to_string(bit) + ":1");
    return faults;
}

// A probed cell's own fault is not a line's.
TEST(LineTest, AProbedCellThatDoesNotHoldWhatIsWrittenIsNamedAsTheCellsFault) {
    for (const std::string cell : {"400", "7FE", "001"}) {
        SCOPED_TRACE(cell);
        ProgramRig rig;
        plan_faults(rig, stuck_at_ff(cell));
        EXPECT_EQ(rig.run({"--line-test"}), 3);
        const std::vector<std::string> lines = test_lines(rig);
        ASSERT_EQ(lines.size(), 4u) << rig.files.standard_output;
        EXPECT_EQ(lines[0], ADDRESS_GOOD);
        EXPECT_EQ(lines[1].rfind("cell " + cell + " does not hold what is written (wrote ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(", reads FF): the cell's own fault, which earom --cell-test names"), std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[2], DATA_GOOD);
        EXPECT_EQ(lines[3], "put back 23 cells, every byte read back");
    }
    // Cell 0's own stuck bit is not D3's: other cells read D3 at 1.
    ProgramRig rig;
    plan_faults(rig, {"stuck:0:3:0"});
    EXPECT_EQ(rig.run({"--line-test"}), 3);
    const std::vector<std::string> lines = test_lines(rig);
    ASSERT_EQ(lines.size(), 3u) << rig.files.standard_output;
    EXPECT_EQ(lines[0], ADDRESS_GOOD);
    EXPECT_EQ(lines[1], "data lines D0-D7: each reaches the socket, as the other cells show; cell 000 does not hold "
                        "bit 3 as written: the cell's own fault, which earom --cell-test names");
}

// Two addresses on one cell that no line explains: the cells as they answer.
TEST(LineTest, ProbesThatShareACellWithoutALineFaultAreNamedAsTheyAnswer) {
    ProgramRig rig;
    plan_faults(rig, {"decoder:001:7FE"});
    EXPECT_EQ(rig.run({"--line-test"}), 3);
    const std::vector<std::string> lines = test_lines(rig);
    ASSERT_EQ(lines.size(), 3u) << rig.files.standard_output;
    EXPECT_EQ(lines[0], "cells 001 and 7FE answer as one, which no fault of one or two address lines explains; "
                        "check 8255 PB0-PB7 (pins 18-25) and PC0-PC2 (pins 14-16) to the socket");
    EXPECT_EQ(lines[1], DATA_GOOD);
}

TEST(LineTest, ACableFaultEndsItWithTheSelfTestsLinesBeforeAnyCellIsTouched) {
    ProgramRig rig;
    plan_faults(rig, {"data-stuck:3:0"});
    EXPECT_EQ(rig.run({"--line-test"}), 1);
    ProgramRig self_test;
    plan_faults(self_test, {"data-stuck:3:0"});
    EXPECT_EQ(self_test.run({"--self-test"}), 1);
    EXPECT_EQ(rig.files.standard_output, self_test.files.standard_output);
    EXPECT_EQ(rig.files.standard_error, self_test.files.standard_error);
    EXPECT_NE(rig.files.standard_output.find("self-test failed"), std::string::npos);
    EXPECT_NE(rig.files.standard_error.find("data line D3 (pin 5; 8255 D3, pin 31) stuck at 0"), std::string::npos);
    EXPECT_EQ(rig.files.standard_output.find("address lines A0"), std::string::npos);
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

// A double fault is named too where one pair of faults explains the reads.
TEST(LineTest, TwoAddressLinesAtFaultAreBothNamed) {
    ProgramRig rig;
    plan_faults(rig, {"address-stuck:A2:0", "address-open:A9"});
    EXPECT_EQ(rig.run({"--line-test"}), 3);
    const std::vector<std::string> lines = test_lines(rig);
    ASSERT_EQ(lines.size(), 4u) << rig.files.standard_output;
    EXPECT_EQ(lines[0].rfind("A2 does not reach the socket", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("A9 does not reach the socket", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], DATA_GOOD);
}

TEST(LineTest, TheBreakKeyStopsItAndTheCellsArePutBackFirst) {
    // In the data lines' patterns, and in the address lines' writes.
    for (const uint64_t at_us : {300'000u, 500'000u}) {
        SCOPED_TRACE(at_us);
        ProgramRig rig;
        load(rig, contents()[1]);
        const auto before = fakes::chip_of(rig);
        rig.clock.at(rig.clock.now_us() + at_us, [] { platform::note_break(255); });
        EXPECT_EQ(rig.run({"--line-test"}), 255);
        EXPECT_EQ(fakes::chip_of(rig), before);
        const std::vector<std::string> lines = test_lines(rig);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("put back ", 0), 0u) << rig.files.standard_output;
        EXPECT_GT(rig.programmer.write_pulses(), 9);
        EXPECT_EQ(rig.files.standard_error, "earom-sim: ^C\n");
    }
}

}  // namespace
