// Two images compared without the chip: the cells that differ, the way each
// bit went, and the pattern that explains them all (a fixture per pattern of
// the table); --compare A B on files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/difference_patterns.h"
#include "image/image_comparison.h"
#include "image/load_file.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// A worn chip's backup: every cell differs from its neighbours, in both
// halves, and every bit takes both levels.
image::ChipCells backup() {
    image::ChipCells cells{};
    for (int address = 0; address < EAROM_CELLS; ++address) {
        // The term with address >> 8 is needed: address * 37 alone repeats every 256 cells in
        // eight bits, and a held A8, A9 or A10 would then change nothing. With it, cells 400h
        // apart differ by 44.
        cells[static_cast<size_t>(address)] = static_cast<uint8_t>(address * 37 + (address >> 8) * 11 + 5);
    }
    return cells;
}

// The backup read with an address line held at level.
image::ChipCells with_address_line(const image::ChipCells& cells, int line, int level) {
    image::ChipCells read{};
    for (int address = 0; address < EAROM_CELLS; ++address) {
        // The cell the chip really answers with. With A10 held low, address 5A3 reads cell 1A3,
        // while 1A3 reads itself, so only the upper half can differ.
        const int seen = level == 0 ? address & ~(1 << line) : address | (1 << line);
        read[static_cast<size_t>(address)] = cells[static_cast<size_t>(seen)];
    }
    return read;
}

// The backup read with a data line held at level.
image::ChipCells with_data_line(const image::ChipCells& cells, int line, int level) {
    image::ChipCells read = cells;
    // Cells whose bit is already at the level stay as they are: with D3 at 1, 26h becomes 2Eh and
    // 2Eh remains.
    for (uint8_t& cell : read) cell = static_cast<uint8_t>(level ? cell | (1u << line) : cell & ~(1u << line));
    return read;
}

// Takes the two steps the explanation needs, first the comparison and then the search for a
// pattern that fits it, and puts the pattern's name before its text so that a case checks both.
// "none" stands for differences that no pattern explains.
std::string suggestion(const image::ChipCells& a, const image::ChipCells& b) {
    const image::ImageComparison comparison = image::compare_images(a, b);
    const auto match = image::pattern_explaining(a, b, comparison);
    return match ? std::string(match->pattern->name) + ": " + match->text("A", "B") : "none";
}

std::string raw(const image::ChipCells& cells) { return std::string(cells.begin(), cells.end()); }

}  // namespace

TEST(ImageComparison, CountsTheCellsAndTheWayEachBitWent) {
    const image::ChipCells a = backup();
    image::ChipCells b = a;
    // 81h flips two bits and 0Fh flips four, six in all. Which way each one went depends on the
    // backup's own bits, so the expected count is worked out from them below.
    b[0x1A3] = static_cast<uint8_t>(a[0x1A3] ^ 0x81);
    b[0x7FF] = static_cast<uint8_t>(a[0x7FF] ^ 0x0F);
    const image::ImageComparison comparison = image::compare_images(a, b);
    ASSERT_EQ(comparison.cells.size(), 2u);
    EXPECT_EQ(comparison.cells[0].address, 0x1A3);
    EXPECT_EQ(comparison.cells[1].address, 0x7FF);
    EXPECT_EQ(comparison.ones_in_a + comparison.zeros_in_a, 6);
    EXPECT_EQ(comparison.ones_in_a, __builtin_popcount(a[0x1A3] & 0x81) + __builtin_popcount(a[0x7FF] & 0x0F));
    EXPECT_TRUE(image::compare_images(a, a).cells.empty());
}

// One fixture a pattern, each in B and in A; and differences no pattern explains.
TEST(DifferencePatterns, EachPatternExplainsItsFixtureAndOnlyThat) {
    const image::ChipCells a = backup();
    image::ChipCells lost = a;
    int dropped = 0;
    for (const int address : {0x005, 0x1A3, 0x6F0}) {
        // Sets the lowest bit that is 0 in each of the three cells: BEh becomes BFh, 9Fh becomes
        // BFh and F7h becomes FFh. These are bits 0, 5 and 3, so no single data line can account
        // for them.
        for (int bit = 0; bit < 8 && dropped < 3; ++bit) {
            if ((lost[address] & (1u << bit)) != 0) continue;
            lost[address] = static_cast<uint8_t>(lost[address] | (1u << bit));
            ++dropped;
            break;
        }
    }
    // Fails if a change to the backup ever leaves one of these cells at FFh, with no bit to lose.
    ASSERT_EQ(dropped, 3);
    image::ChipCells mixed = lost;
    // Inverting 26h to D9h moves bits both ways, which rules out lost charge for the whole set;
    // one pattern has to explain every difference.
    mixed[0x300] = static_cast<uint8_t>(mixed[0x300] ^ 0xFF);
    image::ChipCells other{};
    for (int address = 0; address < EAROM_CELLS; ++address) other[static_cast<size_t>(address)] = static_cast<uint8_t>(address ^ 0xA5);
    image::ChipCells erased{};
    erased.fill(0xFF);

    const struct {
        const char* name;
        image::ChipCells a;
        image::ChipCells b;
        std::string said;
    } cases[] = {
        {"three bits lost", a, lost, "lost-charge: B lost charge or was not fully written"},
        {"three bits lost, the other way round", lost, a, "lost-charge: A lost charge or was not fully written"},
        {"A10 held low", a, with_address_line(a, 10, 0),
         "address-line: A10 may not have reached the chip when B was read"},
        {"A7 held high", a, with_address_line(a, 7, 1),
         "address-line: A7 may not have reached the chip when B was read"},
        {"A0 held low in A's read", with_address_line(a, 0, 0), a,
         "address-line: A0 may not have reached the chip when A was read"},
        {"D3 stuck at 1", a, with_data_line(a, 3, 1), "data-line: D3 may be stuck in B's read"},
        {"D0 stuck at 0", a, with_data_line(a, 0, 0), "data-line: D0 may be stuck in B's read"},
        {"D6 stuck in A's read", with_data_line(a, 6, 1), a, "data-line: D6 may be stuck in A's read"},
        {"another image", a, other, "another-image: another image, not a worn copy"},
        {"lost bits and one cell inverted", a, mixed, "none"},
        // An erased B differs in most cells, every bit the way charge goes.
        {"an erased chip", a, erased, "lost-charge: B lost charge or was not fully written"},
        // One value throughout repeats on every line and holds every bit:
        // that tells nothing of its lines.
        {"an erased chip and a cell", erased, [] {
             // Only cell 1A3 differs, FFh in A against 5Ah in B. The four differing bits are all 1
             // in A, so the loss is put down to A.
             image::ChipCells one{};
             one.fill(0xFF);
             one[0x1A3] = 0x5A;
             return one;
         }(), "lost-charge: A lost charge or was not fully written"},
    };
    for (const auto& c : cases) EXPECT_EQ(suggestion(c.a, c.b), c.said) << c.name;
    // Without differences there is nothing to explain, so no pattern may be offered.
    EXPECT_FALSE(image::pattern_explaining(a, a, image::compare_images(a, a)));
    // Every row of the table has a fixture above.
    std::vector<std::string> names;
    for (const image::DifferencePattern& pattern : image::difference_patterns()) names.push_back(pattern.name);
    // The names are compared in table order, so a pattern added or moved fails here until this
    // list, and with it the fixtures, is looked at again.
    EXPECT_EQ(names, (std::vector<std::string>{"address-line", "data-line", "lost-charge", "another-image"}));
}

TEST(Compare, NamesEachCellTheBitsAndWhatTheyMeanWithoutThePort) {
    const TempFolder folder;
    image::ChipCells a = backup();
    image::ChipCells b = a;
    // Each pair differs in one bit that is 0 in A and 1 in B: bit 3 at 005, bit 0 at 006 and bit 1
    // at 1A3. Three different bits keep a stuck data line from being the answer.
    a[0x005] = 0x26;
    b[0x005] = 0x2E;
    a[0x006] = 0x2C;
    b[0x006] = 0x2D;
    a[0x1A3] = 0x58;
    b[0x1A3] = 0x5A;
    const std::string backup_file = folder.write("backup.bin", raw(a));
    // The copy is written as Intel HEX while A is a raw file, so the comparison has to work on the
    // cells and not on the bytes of the files.
    image::ChipImage copy;
    copy.cells = b;
    copy.given.set();
    const std::string copy_file = folder.write("copy.hex", image::write_load_file(copy, image::FileFormat::intel_hex));
    ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"--compare", backup_file, copy_file}), 3);
    EXPECT_EQ(rig.files.standard_output,
              "005: A 26, B 2E\n"
              "006: A 2C, B 2D\n"
              "1A3: A 58, B 5A\n"
              "3 of 2048 cells differ\n"
              "bits: 0 are 1 in A where B has 0, 3 are 0 in A where B has 1\n"
              "B lost charge or was not fully written\n");
    EXPECT_EQ(rig.files.standard_error, "");
    EXPECT_TRUE(rig.port.trace.empty());

    ProgramRig same;
    // A may also be joined to the option by an equals sign, with B as the next argument.
    EXPECT_EQ(same.run({"--compare=" + backup_file, backup_file}), 0);
    EXPECT_EQ(same.files.standard_output, "all 2048 cells match\n");

    // --offset for both; a file that gives only some cells has FFh in the others.
    const std::string high = folder.write("high.hex", fakes::hex_record(0xF9A3, {0x5A}) + "\n" + fakes::end_record() + "\n");
    // This file gives only cell 000, and gives it as FFh, the value a missing cell gets anyway, so
    // it stands for a chip that is FFh throughout.
    const std::string erased = folder.write("erased.hex", fakes::hex_record(0xF800, {0xFF}) + "\n" + fakes::end_record() + "\n");
    ProgramRig offset;
    // The offset is taken off the file's addresses: F9A3 - F800 = 1A3. The line for the cell shows
    // both.
    EXPECT_EQ(offset.run({"--offset=F800", "--compare", erased, high}), 3);
    EXPECT_EQ(offset.files.standard_output,
              "1A3: A FF, B 5A (file address F9A3)\n"
              "1 of 2048 cells differs\n"
              "bits: 4 are 1 in A where B has 0, 0 are 0 in A where B has 1\n"
              "A lost charge or was not fully written\n");
}

TEST(Compare, AFileThatIsNoImageOrIsMissingEndsTheRunWithItsLine) {
    const TempFolder folder;
    const std::string good = folder.write("good.bin", std::string(2048, '\x11'));
    // The record announces 10h data bytes but has none.
    const std::string bad = folder.write("bad.hex", ":10000000\n");
    const struct {
        std::vector<std::string> arguments;
        // 1 where a file cannot be used, 2 where the command line itself is wrong.
        int status;
        std::string errors;
    } cases[] = {
        {{"--compare", good, bad}, 1, bad + ":1: record cut short; nothing was compared\n"},
        {{"--compare", folder.path().string() + "/none.bin", good}, 1,
         "earom-sim: cannot open " + folder.path().string() + "/none.bin: No such file or directory\n"},
        {{"--compare", good}, 2,
         "earom-sim: option '--compare' needs B after its A: --compare A B\nTry 'earom-sim --help' for more "
         "information.\n"},
        {{"--compare", good, good, good}, 2,
         "earom-sim: option '--compare' takes one B: '" + good +
             "' is left over\nTry 'earom-sim --help' for more information.\n"},
        {{"--compare", good, good, "--chip=c.img"}, 2,
         "earom-sim: --chip does not apply to --compare\nTry 'earom-sim --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        rig.clear_records();
        EXPECT_EQ(rig.run(c.arguments), c.status) << c.errors;
        EXPECT_EQ(rig.files.standard_error, c.errors);
        // Nothing may appear here, even where A was good and only B failed: the run reports no
        // part of a comparison.
        EXPECT_EQ(rig.files.standard_output, "");
        EXPECT_TRUE(rig.port.trace.empty());
    }
}
