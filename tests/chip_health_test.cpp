// Judging an old chip: the stability check, the checksums, the hexdump view,
// the direction of each wrong bit in a verify, and the simulator's weak-chip
// faults that let an operator rehearse them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/chip_operations.h"
#include "batch/stability_check.h"
#include "image/checksums.h"
#include "image/hex_dump.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::plan_faults;

namespace {

// The fields other than quiet keep their defaults. The tests that call a batch function directly,
// without the command line, share these settings.
batch::OperationSettings quiet_settings() {
    batch::OperationSettings settings;
    settings.quiet = true;
    return settings;
}

// There are two ways out of the check. If it returns, rig.call gives NOT_ENDED and the status the
// lambda stored counts; if the program ends itself inside the call, rig.call gives that ending
// status and the stored one was not set. Folding both into one number lets a test compare with 0
// or 3 without asking which way was taken.
int run_stability(ProgramRig& rig, int reads) {
    int status = ProgramRig::NOT_ENDED;
    const int ended = rig.call([&] { status = batch::stability_check(quiet_settings(), reads); });
    return ended == ProgramRig::NOT_ENDED ? status : ended;
}

// The command goes through the shell, so a path put into it must hold no spaces or shell
// characters. Only standard output is collected, and the command's exit status is dropped: a
// missing tool shows up as empty text and so as a failed comparison in the caller. A pipe that
// cannot be opened gives empty text too.
std::string command_output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    // Appending by count keeps zero bytes and takes a last block shorter than the buffer as it is;
    // the buffer has no terminator to rely on.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    return text;
}

}  // namespace

// The 64 reads are split over two passes and made within one hold a cell and pass, so their number
// does not enter the cost. With five register writes of 1000 us a hold, the expected pause is 1000
// + 2 * 2048 * 5000 = 20,481,000 us, the same as for any other count that fills both passes. The
// cell values are cell * 7 cut to a byte, so neighbouring cells differ.
TEST(StabilityCheck, ASoundChipReadsTheSameEveryTimeAtTheCostOfTwoHoldsACell) {
    ProgramRig rig;
    for (int cell = 0; cell < 2048; ++cell) rig.programmer.set_cell(cell, static_cast<uint8_t>(cell * 7));
    EXPECT_EQ(run_stability(rig, 64), 0);
    EXPECT_EQ(rig.files.standard_output, "all 2048 cells read the same 64 times each\n");
    // The mode word, then per cell and pass four register writes for the hold
    // and one for the return to mode 80h; the read cycles cost no pause.
    EXPECT_EQ(rig.clock.paused_us(), 1000u + 2u * 2048u * 5000u);
    // The check must leave the chip's contents alone, so not one write pulse may reach it, and the
    // 8255 must end in mode 80h, where each hold returns it.
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
    EXPECT_TRUE(rig.programmer.violations().empty());
    EXPECT_EQ(rig.programmer.mode_word(), 0x80);
}

// 5A has bit 1 set, so a flip of that bit reads 58. At 5 percent the true value is the more
// frequent one and comes first in the line. How often each value turns up depends on the random
// draws, so the test checks the values, the unstable bit and the total, not the counts.
TEST(StabilityCheck, AFlakyBitIsNamedWithItsValuesByCountAndStatus3) {
    ProgramRig rig;
    rig.programmer.set_cell(0x1A3, 0x5A);
    plan_faults(rig, {"flaky:1A3:1:5"});
    EXPECT_EQ(run_stability(rig, 64), 3);
    const std::string out = rig.files.standard_output;
    ASSERT_EQ(out.rfind("1A3: read 5A ", 0), 0u) << out;
    EXPECT_NE(out.find(", 58 "), std::string::npos) << out;
    EXPECT_NE(out.find("; unstable bits 1\n1 of 2048 cells unstable over 64 reads each\n"), std::string::npos) << out;
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

// The status is not looked at here, only the text. A fault of 50 percent over 200 reads makes the
// printed counts sensitive to the sequence of draws, and a new rig each round keeps one round's
// draws out of the next.
TEST(StabilityCheck, AFlakyBitRepeatsWithItsSeedAndChangesWithAnother) {
    std::vector<std::string> outputs;
    for (const uint32_t seed : {7u, 7u, 8u}) {
        ProgramRig rig;
        plan_faults(rig, {"flaky:10:0:50"}, seed);
        run_stability(rig, 200);
        outputs.push_back(rig.files.standard_output);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    // This holds for the seeds 7 and 8, not for every pair: the line prints counts and not the
    // sequence, so two seeds that flip the bit equally often would print the same text. Check this
    // again when a seed, the percentage or the number of reads changes.
    EXPECT_NE(outputs[0], outputs[2]);
}

// Three reads split into two in the first pass and one in the second. The bit still reads 1
// throughout the first pass and 0 in the second, so FF is counted twice and 7F (bit 7 gone) or FD
// (bit 1 gone) once. The faults are planned with 7FF first, yet the lines come out by ascending
// address.
TEST(StabilityCheck, AFadingBitChangesBetweenThePassesHalfRoundedUpFirst) {
    ProgramRig rig;
    plan_faults(rig, {"fading:7FF:1", "fading:0:7"});
    EXPECT_EQ(run_stability(rig, 3), 3);
    EXPECT_EQ(rig.files.standard_output,
              "000: read FF 2 times, 7F 1 time; unstable bits 7\n"
              "7FF: read FF 2 times, FD 1 time; unstable bits 1\n"
              "2 of 2048 cells unstable over 3 reads each\n");
}

// The counts go in unsorted: in the first case 58 is given first, but 5A with 61 reads leads the
// line. At equal counts the lower value leads, as 00 before FF. Of five values the rarest gives
// way to the dots. A bit is unstable when some values have it set and others do not: 5A and 58
// differ by 02, which is bit 1.
TEST(StabilityCheck, LinesOrderTheValuesByCountThenValueAndShowAtMostFour) {
    struct Case {
        std::vector<batch::ValueCount> counts;
        std::string line;
    };
    const Case cases[] = {
        {{{0x58, 3}, {0x5A, 61}}, "1A3: read 5A 61 times, 58 3 times; unstable bits 1"},
        {{{0xFF, 32}, {0x00, 32}}, "1A3: read 00 32 times, FF 32 times; unstable bits 0,1,2,3,4,5,6,7"},
        {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0x80, 5}},
         "1A3: read 80 5 times, 04 4 times, 03 3 times, 02 2 times, ...; unstable bits 0,1,2,7"},
    };
    for (const Case& c : cases) EXPECT_EQ(batch::unstable_cell_line(0x1A3, c.counts), c.line);
}

TEST(Verify, EndsWithTheDirectionOfEachWrongBit) {
    ProgramRig rig;
    // The file is written before the faults are planned, so the cells take the right bytes and
    // just the later reads go wrong.
    ASSERT_EQ(rig.run({"-w", "examples/counter.hex"}), 0);
    // Cell 5 holds 26h: bit 3 stuck at 1 reads 2Eh; cell 6 holds 2Dh: bits 0 and 2 stuck at 0 read 28h.
    plan_faults(rig, {"stuck:5:3:1", "stuck:6:0:0", "stuck:0x6:2:0"});
    // The rig gathers output over several runs; without this the text of the write would stand
    // before the verify's lines in the exact comparison below.
    rig.files.standard_output.clear();
    // The numbers in the last line count wrong bits over all cells; they are not bit positions. 2E
    // against 26 differs by 08, one bit read as 1; 28 against 2D differs by 05, two bits read as
    // 0.
    EXPECT_EQ(rig.run({"--verify=examples/counter.hex"}), 3);
    EXPECT_EQ(rig.files.standard_output,
              "005: chip 2E, file 26\n"
              "006: chip 28, file 2D\n"
              "2 of 256 bytes differ\n"
              "bits: 1 reads 1 where the file has 0, 2 read 0 where the file has 1\n");
}

// Round 0 takes the image as it is constructed, the other two fill it from a generator with a
// fixed seed, so a failure can be repeated. The expected values come from outside tools run on the
// same bytes in a file, not from a second copy of the algorithms. The sum is taken modulo 65536:
// 2048 bytes of FF add up to 522240, which leaves 63488, or f800.
TEST(Checksums, EqualSha1sumZlibsCrc32AndTheByteSumOfARawBackup) {
    std::mt19937 random(21);
    for (int round = 0; round < 3; ++round) {
        image::ChipImage chip;
        if (round > 0) {
            for (uint8_t& cell : chip.cells) cell = static_cast<uint8_t>(random());
        }
        const fakes::TempFolder folder;
        const std::string path =
            folder.write("backup.bin", std::string(chip.cells.begin(), chip.cells.end()));
        // sha1sum prints 40 hexadecimal digits and then the file name; the name is cut off.
        const std::string sha1 = command_output("sha1sum " + path).substr(0, 40);
        const std::string crc_and_sum = command_output(
            "python3 -c 'import sys, zlib; d = open(sys.argv[1], \"rb\").read(); "
            "print(\"sum16 %04x, crc32 %08x\" % (sum(d) % 65536, zlib.crc32(d)))' " + path);
        // The first 26 characters are "sum16 " (6), four digits, ", crc32 " (8) and eight digits.
        // Cutting there also drops the newline that Python's print adds.
        EXPECT_EQ(image::checksums_text(image::checksums_of(chip)), crc_and_sum.substr(0, 26) + ", sha1 " + sha1);
    }
}

TEST(Checksums, OfAFileNeedNoPortAndCountTheCellsItDoesNotGiveAsFF) {
    ProgramRig rig;
    // If the call ends the program instead of returning, status keeps NOT_ENDED and the comparison
    // with 0 fails, so the return value of rig.call need not be looked at.
    int status = ProgramRig::NOT_ENDED;
    rig.call([&] { status = batch::checksum_file(quiet_settings(), "examples/counter.hex"); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rig.port.trace.empty());
    // The hex file gives 256 cells, so the expected image is the same bytes from the binary
    // example plus 1792 times FF. The copy below has no limit of its own: the two parts must add
    // up to the 2048 cells and no more.
    const std::string raw = fakes::read_file("examples/counter.bin") + std::string(2048 - 256, '\xFF');
    image::ChipImage chip;
    std::copy(raw.begin(), raw.end(), chip.cells.begin());
    EXPECT_EQ(rig.files.standard_output,
              "examples/counter.hex: " + image::checksums_text(image::checksums_of(chip)) + "\n");
}

TEST(Checksums, OfTheChipReadEveryCell) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", "examples/counter.hex"}), 0);
    rig.files.standard_output.clear();
    int status = ProgramRig::NOT_ENDED;
    rig.call([&] { status = batch::checksum_chip(quiet_settings()); });
    EXPECT_EQ(status, 0);
    const std::string raw = fakes::read_file("examples/counter.bin") + std::string(2048 - 256, '\xFF');
    image::ChipImage chip;
    std::copy(raw.begin(), raw.end(), chip.cells.begin());
    EXPECT_EQ(rig.files.standard_output, "chip: " + image::checksums_text(image::checksums_of(chip)) + "\n");
    // The count runs from the start of the rig, so it includes the write of the example: one pulse
    // for each of its 256 bytes. That it is still 256 after the checksum shows that reading the
    // chip wrote nothing.
    EXPECT_EQ(rig.programmer.write_pulses(), 256);
}

// The dump has to match hexdump -C to the byte, including the star for repeated lines, the closing
// offset and the last newline. The images are picked for those cases: one value throughout, a real
// file with an erased rest, a mixed image with runs inside it, and a length that is no multiple of
// 16.
TEST(HexDump, IsWhatHexdumpCShowsForTheSameBytes) {
    std::mt19937 random(5);
    std::vector<std::string> images;
    images.push_back(std::string(2048, '\xFF'));
    images.push_back(fakes::read_file("examples/counter.bin") + std::string(2048 - 256, '\xFF'));
    std::string mixed(2048, '\0');
    for (char& c : mixed) c = static_cast<char>(random());
    for (int i = 0; i < 256; ++i) mixed[size_t(i)] = static_cast<char>(i);  // every byte, printable or not
    // 64 bytes are four lines of 16: the first is printed and the other three become one star.
    // Replacing as many bytes as are put in keeps the image at 2048.
    mixed.replace(512, 64, 64, 'A');                                         // a run in the middle
    // These three equal lines reach the end of the image, so the star is followed directly by the
    // closing offset and not by another line of data.
    mixed.replace(2048 - 48, 48, 48, '\0');                                  // and one at the end
    images.push_back(mixed);
    // 101 bytes are six full lines, of which the last five repeat the first, and a line of five
    // bytes whose text column must still line up.
    images.push_back(std::string(100, 'x') + "y");  // a short last line
    for (const std::string& bytes : images) {
        const fakes::TempFolder folder;
        const std::string path = folder.write("image.bin", bytes);
        EXPECT_EQ(image::canonical_hex_dump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  command_output("hexdump -C " + path));
    }
}

TEST(HexDump, OfTheChipIsOnStandardOutput) {
    ProgramRig rig;
    rig.programmer.set_cell(0x10, 'E');
    int status = ProgramRig::NOT_ENDED;
    rig.call([&] { status = batch::dump_chip(quiet_settings()); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rig.files.standard_output,
              "00000000  ff ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  |................|\n"
              "00000010  45 ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  |E...............|\n"
              "00000020  ff ff ff ff ff ff ff ff  ff ff ff ff ff ff ff ff  |................|\n"
              "*\n"
              "00000800\n");
}

// What a plan holds, in a few words a field: "stuck 1a3.1=0", "cable data0 08".
std::string described(const simulator::FaultPlan& plan) {
    // The stream stays in hexadecimal; a decimal field switches over and must switch back, or the
    // addresses and masks after it would print in the wrong base.
    std::ostringstream out;
    out << std::hex;
    // The value is printed in decimal because its meaning changes with the kind: a level for
    // stuck, a percentage for flaky, and for transition 1 for rise and 0 for fall. So "flaky:0:0"
    // becomes "flaky 0.0=10", which also shows the default of 10 percent.
    const auto bits = [&](const char* kind, const std::vector<simulator::FaultPlan::BitFault>& faults) {
        for (const auto& f : faults) out << kind << " " << f.address << "." << f.bit << "=" << std::dec << f.value << std::hex << " ";
    };
    bits("stuck", plan.stuck);
    bits("flaky", plan.flaky);
    bits("fading", plan.fading);
    bits("transition", plan.transition);
    for (const auto& c : plan.couplings) out << "coupling " << c.aggressor << "." << c.aggressor_bit << ">" << c.victim << "." << c.victim_bit << " ";
    // The second address of the fault text is the one led astray: "decoder:200:600" means address
    // 600 lands on cell 200 and is printed as "600>200".
    for (const auto& c : plan.shared_cells) out << "decoder " << c.address << ">" << c.cell << " ";
    // The test is for presence and not for a value above zero, so "slow:0" still prints. The text
    // gives milliseconds and the plan holds microseconds: 60000 becomes 60000000.
    if (plan.write_time_us) out << "slow " << std::dec << *plan.write_time_us << std::hex << " us ";
    const simulator::CableFaults& cable = plan.cable;
    if (cable.unplugged) out << "unplugged ";
    if (cable.unpowered) out << "unpowered ";
    if (cable.ready_stuck_busy) out << "ready-stuck ";
    // Lines are kept as bit masks, so D3 prints as 8 and D7 as 80. The conversion to int matters
    // for the byte-wide masks, which a stream would otherwise print as characters.
    if (cable.data_stuck_at_zero) out << "cable data0 " << int(cable.data_stuck_at_zero) << " ";
    if (cable.data_stuck_at_one) out << "cable data1 " << int(cable.data_stuck_at_one) << " ";
    if (cable.data_shorted) out << "cable short " << int(cable.data_shorted) << " ";
    if (cable.select_open != simulator::SelectLine::NONE) {
        out << (cable.select_open == simulator::SelectLine::INIT_A0 ? "init open " : "select-in open ");
    }
    const simulator::SocketFaults& socket = plan.socket;
    if (socket.address_stuck_at_zero) out << "address0 " << socket.address_stuck_at_zero << " ";
    if (socket.address_stuck_at_one) out << "address1 " << socket.address_stuck_at_one << " ";
    if (socket.address_open) out << "address open " << socket.address_open << " ";
    // Each short is a mask of its own in a list, so separate bridges stay apart: A3 with A4 is 08
    // + 10 = 18. The cable, in contrast, has a single mask for its shorted lines.
    for (const uint16_t lines : socket.address_shorts) out << "address short " << lines << " ";
    if (socket.data_stuck_at_zero) out << "data0 " << int(socket.data_stuck_at_zero) << " ";
    if (socket.data_stuck_at_one) out << "data1 " << int(socket.data_stuck_at_one) << " ";
    if (socket.data_open) out << "data open " << int(socket.data_open) << " ";
    for (const uint8_t lines : socket.data_shorts) out << "data short " << int(lines) << " ";
    std::string text = out.str();
    // Every field ends in a space and the last one goes. An empty plan gives empty text, on which
    // pop_back would be undefined.
    if (!text.empty()) text.pop_back();
    return text;
}

TEST(ChipFaultTexts, GoodOnesAreTakenAndABadOneIsNamedInOneLine) {
    // The second text is what described() makes of the plan after the one fault. The rows cover
    // the spellings that must mean the same: with or without 0x, leading zeros up to eight digits,
    // small or capital letters, and a data line with or without its D. They also pin the defaults
    // and both ends of the ranges.
    const struct {
        const char* fault;
        const char* plan;
    } good[] = {
        {"stuck:1A3:1:0", "stuck 1a3.1=0"},
        {"stuck:0x7ff:7:1", "stuck 7ff.7=1"},
        {"stuck:000001A3:1:0", "stuck 1a3.1=0"},  // eight digits
        {"flaky:0:0", "flaky 0.0=10"},
        {"flaky:7FF:7:100", "flaky 7ff.7=100"},
        {"fading:10:3", "fading 10.3=1"},
        {"fading:10:3:100", "fading 10.3=100"},
        {"slow:0", "slow 0 us"},
        {"slow:60000", "slow 60000000 us"},
        {"unplugged", "unplugged"},
        {"unpowered", "unpowered"},
        {"ready-stuck", "ready-stuck"},
        {"data-stuck:3:0", "cable data0 8"},
        {"data-stuck:D7:1", "cable data1 80"},
        {"data-short:1:2", "cable short 6"},
        {"select-open", "init open"},
        {"select-open:init", "init open"},
        {"select-open:select-in", "select-in open"},
        {"transition:0A0:3:rise", "transition a0.3=1"},
        {"transition:7FF:0:fall", "transition 7ff.0=0"},
        {"coupling:3F1:2:3F0:2", "coupling 3f1.2>3f0.2"},
        {"coupling:10:0:10:7", "coupling 10.0>10.7"},
        {"decoder:200:600", "decoder 600>200"},
        {"address-stuck:A7:0", "address0 80"},
        {"address-stuck:10:1", "address1 400"},
        {"address-open:a0", "address open 1"},
        {"address-short:A3:A4", "address short 18"},
        {"chip-data-stuck:D2:1", "data1 4"},
        {"chip-data-stuck:d0:0", "data0 1"},
        {"chip-data-open:7", "data open 80"},
        {"chip-data-short:D1:D2", "data short 6"},
    };
    for (const auto& g : good) {
        // Each row needs a fresh plan, since a fault left from an earlier row would show in the
        // description or contradict the new one.
        simulator::FaultPlan plan;
        EXPECT_EQ(simulator::add_fault(plan, g.fault), "") << g.fault;
        EXPECT_EQ(described(plan), g.plan) << g.fault;
    }
    // A null message means that the exact wording is not pinned for that row; the general checks
    // in the loop still apply to it.
    struct Bad {
        const char* fault;
        const char* message;
    };
    // Most rows break one rule by the smallest step: cell 800 after 7FF, bit 8 after 7, percent 0
    // and 101 around 1 to 100, 60001 ms after 60000, line A11 after A10. Where a fault takes two
    // cells or lines, each of them is tried out of range in turn, so a check on just one of the
    // two would be noticed.
    const Bad bad[] = {
        {"stuck:800:1:0", "option '--chip-fault' needs stuck:ADDR:BIT:0|1 (ADDR hexadecimal 0 to 7FF, BIT 0 to 7), "
                          "not 'stuck:800:1:0'"},
        {"stuck:1:8:0", nullptr},
        {"stuck:1:1:2", nullptr},
        {"stuck:0000001A3:1:0", nullptr},  // nine digits
        {"flaky:1:1:1A", nullptr},          // a decimal field's digits are decimal
        {"flaky:1:1:5x", nullptr},
        {"stuck:1:1", nullptr},
        {"flaky:1:1:0", nullptr},
        {"flaky:1:1:101", nullptr},
        {"flaky:1:1:5:5", nullptr},
        {"flaky:800:1", nullptr},
        {"flaky:1:8", nullptr},
        {"fading:1", nullptr},
        {"fading:800:1", nullptr},
        {"fading:1:8", nullptr},
        {"fading:1:1:0", nullptr},
        {"fading:1:1:101", nullptr},
        {"slow:60001", nullptr},
        {"slow:-1", nullptr},
        {"slow:", nullptr},
        {"unplugged:1", nullptr},
        {"data-stuck:8:0", nullptr},
        {"data-short:3:3", nullptr},
        {"data-short:8:1", nullptr},
        {"data-short:1:8", nullptr},
        {"select-open:a2", nullptr},
        {"", nullptr},
        {"transition:0A0:3:up", nullptr},
        {"transition:0A0:8:rise", nullptr},
        {"coupling:3F1:2:3F1:2", "option '--chip-fault' needs coupling:ADDR:BIT:VICTIM:VBIT (two cells hexadecimal 0 "
                                 "to 7FF, bits 0 to 7; not a bit with itself), not 'coupling:3F1:2:3F1:2'"},
        {"coupling:3F1:2:800:2", nullptr},
        {"coupling:800:2:3F1:2", nullptr},
        {"coupling:3F1:8:3F0:2", nullptr},
        {"coupling:3F1:2:3F0:8", nullptr},
        {"decoder:200:200", nullptr},
        {"decoder:200", nullptr},
        {"decoder:800:200", nullptr},
        {"decoder:200:800", nullptr},
        {"address-stuck:A11:0", "option '--chip-fault' needs address-stuck:LINE:0|1 (LINE A0 to A10), not "
                                "'address-stuck:A11:0'"},
        {"address-open:D3", nullptr},
        {"address-short:A3:3", nullptr},
        {"address-short:A11:A3", nullptr},
        {"address-short:A3:A11", nullptr},
        {"chip-data-stuck:A2:0", nullptr},
        {"chip-data-open", nullptr},
        {"chip-data-short:D1:D9", nullptr},
        {"chip-data-short:D9:D1", nullptr},
        {"chip-data-short:D1:D1", nullptr},
        {"sticky:1:1:1", "option '--chip-fault' needs stuck, flaky, fading, transition, coupling, decoder, slow, "
                         "unplugged, unpowered, ready-stuck, data-stuck, data-short, select-open, address-stuck, "
                         "address-open, address-short, chip-data-stuck, chip-data-open or chip-data-short (see man "
                         "earom), not 'sticky:1:1:1'"},
        {"stuck:1:1:\x1b", nullptr},
    };
    for (const Bad& b : bad) {
        simulator::FaultPlan plan;
        const std::string message = simulator::add_fault(plan, b.fault);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the text. Many tests here use the same form.
        EXPECT_EQ(message.rfind("option '--chip-fault' needs ", 0), 0u) << b.fault;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        // The last row carries an escape byte. The message quotes the bad text, and a raw control
        // byte in it would act on the terminal instead of being shown.
        EXPECT_EQ(message.find('\x1b'), std::string::npos);
        // The null check is needed, not just a shortcut: comparing a std::string with a null
        // pointer is undefined.
        if (b.message != nullptr) EXPECT_EQ(message, b.message);
    }
}

// A bit, or a data line, with two faults that say different things: the
// chip cannot be both, so the second is refused naming the first.
TEST(ChipFaultTexts, TwoFaultsThatContradictEachOtherOnOneBitAreRefusedNamingBoth) {
    // What may carry one fault is the bit or line that suffers it. Two couplings clash when they
    // share the victim, not the aggressor, and two decoder faults clash on the second address. The
    // message gives the place in one normal form, such as cell 010 or D3, but quotes both faults
    // as typed. The same fault given twice is no contradiction, even when it is spelled
    // differently.
    const struct {
        const char* first;
        const char* second;
        const char* message;  // nullptr: both taken
    } cases[] = {
        {"stuck:10:0:0", "stuck:10:0:1",
         "option '--chip-fault' gives bit 0 of cell 010 two faults, 'stuck:10:0:0' and 'stuck:10:0:1'; give one"},
        {"stuck:10:0:1", "flaky:0x10:0",
         "option '--chip-fault' gives bit 0 of cell 010 two faults, 'stuck:10:0:1' and 'flaky:0x10:0'; give one"},
        {"fading:7FF:7", "flaky:7ff:7:50",
         "option '--chip-fault' gives bit 7 of cell 7FF two faults, 'fading:7FF:7' and 'flaky:7ff:7:50'; give one"},
        {"flaky:1:1:5", "flaky:1:1:6",
         "option '--chip-fault' gives bit 1 of cell 001 two faults, 'flaky:1:1:5' and 'flaky:1:1:6'; give one"},
        {"data-stuck:3:0", "data-stuck:D3:1",
         "option '--chip-fault' gives data line D3 two faults, 'data-stuck:3:0' and 'data-stuck:D3:1'; give one"},
        {"stuck:10:0:1", "transition:10:0:rise",
         "option '--chip-fault' gives bit 0 of cell 010 two faults, 'stuck:10:0:1' and 'transition:10:0:rise'; give "
         "one"},
        {"transition:0A0:3:rise", "transition:0a0:3:fall",
         "option '--chip-fault' gives bit 3 of cell 0A0 two faults, 'transition:0A0:3:rise' and "
         "'transition:0a0:3:fall'; give one"},
        {"coupling:3F1:2:3F0:2", "coupling:3F2:2:3F0:2",
         "option '--chip-fault' gives bit 2 of cell 3F0 two faults, 'coupling:3F1:2:3F0:2' and "
         "'coupling:3F2:2:3F0:2'; give one"},
        {"stuck:3F0:2:0", "coupling:3F1:2:3F0:2",
         "option '--chip-fault' gives bit 2 of cell 3F0 two faults, 'stuck:3F0:2:0' and 'coupling:3F1:2:3F0:2'; give "
         "one"},
        {"decoder:200:600", "decoder:300:600",
         "option '--chip-fault' gives address 600 two faults, 'decoder:200:600' and 'decoder:300:600'; give one"},
        {"address-stuck:A7:0", "address-stuck:7:1",
         "option '--chip-fault' gives address line A7 two faults, 'address-stuck:A7:0' and 'address-stuck:7:1'; give "
         "one"},
        {"address-open:A7", "address-short:A6:A7",
         "option '--chip-fault' gives address line A7 two faults, 'address-open:A7' and 'address-short:A6:A7'; give "
         "one"},
        {"chip-data-stuck:D2:0", "chip-data-open:D2",
         "option '--chip-fault' gives the socket's data line D2 two faults, 'chip-data-stuck:D2:0' and "
         "'chip-data-open:D2'; give one"},
        {"chip-data-short:D1:D2", "chip-data-stuck:2:1",
         "option '--chip-fault' gives the socket's data line D2 two faults, 'chip-data-short:D1:D2' and "
         "'chip-data-stuck:2:1'; give one"},
        {"stuck:10:0:1", "stuck:0x10:0:1", nullptr},  // the same fault twice
        {"address-short:A3:A4", "address-short:A4:A5", nullptr},  // one bridge over three pins
        {"coupling:3F1:2:3F0:2", "coupling:3F1:2:3F2:2", nullptr},  // one aggressor, two victims
        {"decoder:200:600", "decoder:200:601", nullptr},
        {"data-stuck:D2:0", "chip-data-stuck:D2:1", nullptr},  // the cable's line and the socket's
        {"stuck:10:0:1", "stuck:10:1:0", nullptr},
        {"stuck:10:0:1", "stuck:11:0:0", nullptr},
        {"data-stuck:3:0", "data-stuck:4:1", nullptr},
    };
    for (const auto& c : cases) {
        simulator::FaultPlan plan;
        // The first fault has to be taken, or the answer to the second would say nothing about a
        // conflict; hence the assertion that ends the test.
        ASSERT_EQ(simulator::add_fault(plan, c.first), "") << c.first;
        EXPECT_EQ(simulator::add_fault(plan, c.second), c.message == nullptr ? "" : c.message) << c.second;
    }
}

// A planned cable fault has to travel through the simulated port and come back as the self-test's
// own diagnosis. The pins in the expected texts follow the wiring: data line n is on pin n + 2 of
// the connector and pin 34 - n of the 8255, so D3 gives 5 and 31.
TEST(ChipFaultTexts, CableFaultsAreWhatTheSelfTestDiagnoses) {
    struct Case {
        const char* fault;
        const char* found;
    };
    const Case cases[] = {
        {"unplugged", "no 8255 answers"},
        {"data-stuck:3:0", "data line D3 (pin 5; 8255 D3, pin 31) stuck at 0"},
        {"data-short:1:2", "data lines D1 (pin 3; 8255 D1, pin 33) and D2 (pin 4; 8255 D2, pin 32) shorted together"},
        {"select-open", "INIT (pin 16) does not reach the 8255's A0"},
        {"ready-stuck", "the ready line stays busy"},
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        plan_faults(rig, {c.fault});
        EXPECT_EQ(rig.run({"--self-test"}), 1) << c.fault;
        // Both streams are searched together, because the test does not settle on which of them a
        // diagnosis appears.
        EXPECT_NE((rig.files.standard_output + rig.files.standard_error).find(c.found), std::string::npos)
            << c.fault << ":\n" << rig.files.standard_output << rig.files.standard_error;
    }
}

// An erased chip holds FF, so filling it with 00 has to write every cell: at 12 ms each that is at
// least 2048 * 12000 = 24,576,000 us, with the program's own pauses on top. At 6000 ms a write the
// chip outlasts the wait for ready, and the run ends with status 1.
TEST(ChipFaultTexts, ASlowChipTakesItsTimeAndOneTooSlowMeetsTheReadyLimit) {
    ProgramRig rig;
    plan_faults(rig, {"slow:12"});
    ASSERT_EQ(rig.run({"--fill=00"}), 0);
    EXPECT_GE(rig.clock.now_us(), 2048u * 12000u);
    ProgramRig late;
    plan_faults(late, {"slow:6000"});
    EXPECT_EQ(late.run({"--fill=00"}), 1);
}

TEST(ChipHealthRuns, ChecksumAndDumpOfTheChipEqualSha1sumCrc32AndHexdumpOfItsRawBackup) {
    const fakes::TempFolder folder;
    const std::string backup = (folder.path() / "backup.bin").string();
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", "examples/counter.hex"}), 0);
    // The last cell gets a value unlike the erased ones around it, so a checksum or dump that
    // stopped one cell short would no longer match the backup.
    rig.programmer.set_cell(0x7FF, 0x00);
    ASSERT_EQ(rig.run({"--read=" + backup}), 0);
    rig.files.standard_output.clear();
    ASSERT_EQ(rig.run({"--checksum"}), 0);
    // The Python line prints four digits, a space and eight digits, which is why the pieces are
    // cut at 0 and 5 below.
    const std::string crc = command_output(
        "python3 -c 'import sys, zlib; d = open(sys.argv[1], \"rb\").read(); "
        "print(\"%04x %08x\" % (sum(d) % 65536, zlib.crc32(d)))' " + backup);
    EXPECT_EQ(rig.files.standard_output, "chip: sum16 " + crc.substr(0, 4) + ", crc32 " + crc.substr(5, 8) +
                                             ", sha1 " + command_output("sha1sum " + backup).substr(0, 40) + "\n");
    rig.files.standard_output.clear();
    ASSERT_EQ(rig.run({"--dump"}), 0);
    EXPECT_EQ(rig.files.standard_output, command_output("hexdump -C " + backup));
    // And the backup's own line says the same of the file, with no port access.
    rig.files.standard_output.clear();
    // The runs before this one read the chip through the port; their trace must go before an empty
    // trace can prove anything about the file's checksum.
    rig.clear_records();
    ASSERT_EQ(rig.run({"--checksum=" + backup}), 0);
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_EQ(rig.files.standard_output, backup + ": sum16 " + crc.substr(0, 4) + ", crc32 " + crc.substr(5, 8) +
                                             ", sha1 " + command_output("sha1sum " + backup).substr(0, 40) + "\n");
}

// The same rules as in the tests of add_fault, now through the real program: a refused option
// gives status 2 and nothing but the error and the hint, even if another fault on the line is
// good.
TEST(ChipHealthRuns, EaromSimTakesItsFaultsFromTheCommandLineAndRefusesABadOne) {
    const std::string sim = fakes::build_dir() + "/earom-sim";
    const fakes::ChildRun bad = fakes::run_child({sim, "--chip-fault=stuck:5:3:1", "--chip-fault=flaky:800:1", "-b"},
                                                 "", 5000, {}, true);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output,
              "earom-sim: option '--chip-fault' needs flaky:ADDR:BIT[:PERCENT] (ADDR hexadecimal 0 to 7FF, BIT 0 to 7, "
              "PERCENT 1 to 100), not 'flaky:800:1'\nTry 'earom-sim --help' for more information.\n");

    // Two that contradict each other on one chip; on two chips each has its own.
    const fakes::ChildRun both =
        fakes::run_child({sim, "--chip-fault=stuck:5:3:1", "--chip-fault=stuck:5:3:0", "-b"}, "", 5000, {}, true);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.output,
              "earom-sim: option '--chip-fault' gives bit 3 of cell 005 two faults, 'stuck:5:3:1' and 'stuck:5:3:0'; "
              "give one\nTry 'earom-sim --help' for more information.\n");
    const fakes::TempFolder folder;
    // A --chip-fault belongs to the --chip before it, so the order of these arguments is what
    // keeps the two faults apart. On erased cells a bit stuck at 1 changes nothing, while the
    // second chip reads F7 in cell 5, which accounts for status 3.
    const fakes::ChildRun two_chips = fakes::run_child(
        {sim, "--chip=" + (folder.path() / "a.img").string(), "--chip-fault=stuck:5:3:1",
         "--chip=" + (folder.path() / "b.img").string(), "--chip-fault=stuck:5:3:0", "-q", "-b"},
        "", 60000, {}, true);
    EXPECT_EQ(two_chips.status, 3) << two_chips.output;
    EXPECT_EQ(two_chips.output.find("two faults"), std::string::npos) << two_chips.output;

    // One data record of 16 bytes FF at address 0 and the end record. The verify covers just these
    // 16 cells, and against an erased chip only the two planned faults can differ: F7 lacks bit 3
    // and FE lacks bit 0.
    const std::string file = folder.write("ff.hex", fakes::hex_record(0, std::vector<uint8_t>(16, 0xFF)) +
                                                         "\n:00000001FF\n");
    const fakes::ChildRun stuck =
        fakes::run_child({sim, "--chip-fault=stuck:5:3:0", "--chip-fault=stuck:0xA:0:0", "--verify=" + file}, "",
                         5000, {}, true);
    EXPECT_EQ(stuck.status, 3);
    EXPECT_EQ(stuck.output,
              "005: chip F7, file FF\n00A: chip FE, file FF\n2 of 16 bytes differ\n"
              "bits: 0 read 1 where the file has 0, 2 read 0 where the file has 1\n");
}

TEST(ChipHealthRuns, TheChecksumOfAFileNeedsNoPrinterPort) {
    // earom itself, on a machine whose port may be missing: a file's checksum never opens it.
    const fakes::ChildRun run =
        fakes::run_child({fakes::build_dir() + "/earom", "--no-config", "--checksum=examples/counter.bin"}, "", 5000, {},
                         true);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("examples/counter.bin: sum16 ", 0), 0u) << run.output;
    // The first newline is also the last character, so the output is exactly one line. For empty
    // output both sides would be npos; the check of the beginning, just above, rules that out.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

TEST(ChipHealthRuns, AFlakyBitOnEaromSimIsNamedWithStatus3AndNoWritePulseInTheTrace) {
    const std::string sim = fakes::build_dir() + "/earom-sim";
    const fakes::TempFolder folder;
    const std::string trace = (folder.path() / "port.log").string();
    const fakes::ChildRun run = fakes::run_child(
        {sim, "--chip-fault=flaky:1A3:1:5", "--stability=64", "--trace=" + trace}, "", 60000, {}, true);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output.rfind("1A3: read FF ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(", FD "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("; unstable bits 1\n1 of 2048 cells unstable over 64 reads each\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("breached"), std::string::npos) << run.output;
    // Control word 0Dh (the write pulse) never reaches the 8255: no data
    // byte 0D follows a select of the control register.
    const std::string log = fakes::read_file(trace);
    // An empty trace would pass the search for write pulses without having shown anything.
    ASSERT_FALSE(log.empty());
    std::istringstream lines(log);
    // Set by a select of the control register and cleared by whatever line comes next, so a data
    // byte counts as a control word only directly after the select. Bytes for the other registers
    // may well be 0D and must not be mistaken for the pulse.
    bool control_selected = false;
    int control_words = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("write control 04") != std::string::npos) {
            control_selected = true;
            continue;
        }
        if (control_selected && line.find("write data ") != std::string::npos) {
            // "write data " is 11 characters long; what follows it is the byte in hexadecimal.
            const std::string value = line.substr(line.find("write data ") + 11);
            EXPECT_NE(value, "0D");
            // In the 8255's set and reset words the lowest bit gives the level: 0D sets bit 6 of
            // port C and 0C clears it. Neither half of a pulse may turn up.
            EXPECT_NE(value, "0C");
            if (value != "FF") ++control_words;
        }
        control_selected = false;
    }
    // That makes 12289. The 64 reads of a cell add no control words, so this also confirms on the
    // real program that a cell is held twice and not once a read.
    EXPECT_EQ(control_words, 1 + 2 * 2048 * 3);  // start; per hold 90h and 0Bh, then 80h
}

// A check cut short prints no result, since counts from part of the reads would say nothing
// reliable about the chip. The statuses for SIGTERM and SIGHUP are 128 plus the signal number, 143
// and 129; the break key has its own, 255, and is the one that leaves a line on standard error.
TEST(ChipHealthRuns, TheBreakKeyAndTheEndingSignalsEndAStabilityCheckAsARead) {
    const std::string sim = fakes::build_dir() + "/earom-sim";
    struct Case {
        int signal_number;
        int status;
        const char* error_output;
    };
    for (const Case& c : {Case{SIGINT, 255, "earom-sim: ^C\n"}, Case{SIGTERM, 143, ""}, Case{SIGHUP, 129, ""}}) {
        const fakes::ChildRun run =
            fakes::run_child_signalled({sim, "--no-config", "--stability"}, c.signal_number, 300, 20000);
        EXPECT_EQ(run.status, c.status) << c.signal_number;
        EXPECT_EQ(run.output, "") << c.signal_number;
        EXPECT_EQ(run.error_output, c.error_output) << c.signal_number;
    }
}
