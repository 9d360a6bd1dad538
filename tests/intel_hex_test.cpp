// Intel hex to and from a chip image: every record type, every fault with its
// line and message, and the writer's output read back.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/intel_hex.h"
#include "image/load_file.h"

using image::ChipImage;
using image::LoadResult;

namespace {

// Feeds Intel hex text to the reader and chip images to the writer, and checks the cells, the
// given marks and the faults that come back. Hand-made records go through read, whose offset is
// the file address that lands in cell 0. A fault carries a line and a message, so the tests look
// for one before they trust the cells. The faulty texts run as a parameterized table, and the
// writer's text is sent back through read and compared with the chip it came from.
LoadResult read(const std::string& text, uint64_t offset = 0) { return image::read_intel_hex(text, offset); }

TEST(IntelHex, DataRecordsFillTheCellsTheyGiveAndNoOthers) {
    // Three cells from 10h and one at FFh make the count of 4. The first record's checksum: 03 +
    // 10 + 01 + 02 + 0F = 25h, and 100h - 25h = DBh.
    const LoadResult result = read(":0300100001020FDB\n:0100FF00AB55\n:00000001FF\n");
    ASSERT_FALSE(result.fault) << result.fault->message;
    EXPECT_EQ(result.image.given_count(), 4);
    EXPECT_EQ(result.image.cells[0x10], 0x01);
    EXPECT_EQ(result.image.cells[0x12], 0x0F);
    EXPECT_EQ(result.image.cells[0xFF], 0xAB);
    EXPECT_TRUE(result.image.given[0xFF]);
    // 13h is the cell just after the first record. It reads FFh without being given, so only the
    // mark tells it from a cell the file sets to FFh.
    EXPECT_FALSE(result.image.given[0x13]);
    EXPECT_EQ(result.image.cells[0x13], 0xFF);
}

TEST(IntelHex, AddressRecordsSetTheBaseAndStartRecordsAreCheckedAndIgnored) {
    // 04 0001: linear base 10000h; with the offset 10000h that is cell 0.
    const LoadResult linear = read(":020000040001F9\n:0400000512345678E3\n:0100050042B8\n:00000001FF\n", 0x10000);
    // Address 0005 on the base 10000h is 10005h, and less the offset it is cell 5. The type 05
    // record between them brings four bytes but no cells, so the count stays 1.
    ASSERT_FALSE(linear.fault) << linear.fault->message;
    EXPECT_EQ(linear.image.cells[5], 0x42);
    EXPECT_EQ(linear.image.given_count(), 1);

    // 02 F000: segment base F0000h. Within a segment the record's address
    // wraps: the second byte at FFFFh + 1 is F0000h, not 100000h.
    const LoadResult segment = read(":02000002F0000C\n:0400000300001234B3\n:01FFFF00A160\n:00000001FF\n", 0xFF800);
    // F0000h + FFFFh = FFFFFh, and less the offset FF800h that is 7FFh, the chip's last cell.
    ASSERT_FALSE(segment.fault) << segment.fault->message;
    EXPECT_EQ(segment.image.cells[0x7FF], 0xA1);
    // The first byte fits the last cell and the second wraps to F0000h, below the chip; the
    // message says "past" for that side too. A reader that carried out of the segment would name
    // 0x100000 instead.
    const LoadResult wrapped = read(":02000002F0000C\n:02FFFF00A1B2AD\n:00000001FF\n", 0xFF800);
    ASSERT_TRUE(wrapped.fault);
    EXPECT_EQ(wrapped.fault->message, "address 0xF0000 is past the chip (0xFF800 to 0xFFFFF)");
}

TEST(IntelHex, LineEndsOfEveryKindLowerCaseDigitsAndBlankLinesAnywhere) {
    const std::string records[] = {":0100000011EE", ":01000100ab53", ":00000001FF"};
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        // Blank lines stand before the first record, between records (one of them holding only
        // spaces and a tab) and after the end record, where they must not count as data after the
        // end.
        const std::string text = end + records[0] + end + end + "  \t" + end + records[1] + end + records[2] + end + end;
        const LoadResult result = read(text);
        ASSERT_FALSE(result.fault) << result.fault->message;
        EXPECT_EQ(result.image.cells[0], 0x11);
        EXPECT_EQ(result.image.cells[1], 0xAB);
    }
    EXPECT_FALSE(read(":00000001FF").fault);  // no line end at all
}

TEST(IntelHex, A255ByteRecordAndALongLineAreRead) {
    std::string line = ":FF000000";
    // The sum starts with the byte count FFh; the address and the type are zero and add nothing.
    unsigned sum = 0xFF;
    for (int i = 0; i < 255; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", i);
        line += digits;
        sum += unsigned(i);
    }
    char check[3];
    // Here the sum is 7F80h, its low byte 80h, and the checksum 100h - 80h = 80h. The outer mask
    // is for a low byte of 00: without it 100h would print as three digits and be cut to "10".
    std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    const LoadResult result = read(line + check + "\n:00000001FF\n");
    ASSERT_FALSE(result.fault) << result.fault->message;
    EXPECT_EQ(result.image.given_count(), 255);
    EXPECT_EQ(result.image.cells[254], 254);
}

struct Faulty {
    std::string text;
    // Counted from 1, with blank lines included and CR LF as one line end; 0 stands for a file
    // with no lines at all.
    int line;
    std::string message;
};

class IntelHexFaults : public ::testing::TestWithParam<Faulty> {};

TEST_P(IntelHexFaults, NameTheLineAndWhatIsWrongAndGiveNoImage) {
    const LoadResult result = read(GetParam().text);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->line, GetParam().line);
    EXPECT_EQ(result.fault->message, GetParam().message);
    // Holds also where good records came before the fault: a data record without an end record
    // after it has filled a cell, yet nothing may be left as given.
    EXPECT_EQ(result.image.given_count(), 0);
}

// Where a row is about something other than the checksum, the checksum is mostly right, so that
// the fault named is the one meant: in :010000001122CC, 01 + 11 + 22 = 34h and 100h - 34h = CCh,
// yet the record is too long. The literal with \x01 is split because a hex escape takes every hex
// digit that follows and would swallow the 1EE.
INSTANTIATE_TEST_SUITE_P(
    Table, IntelHexFaults,
    ::testing::Values(
        Faulty{":0100000011EF\n:00000001FF\n", 1, "bad checksum"},
        Faulty{":01000000116E\n:00000001FF\n", 1, "bad checksum"},  // off by exactly 80h
        Faulty{"\n\r\n:0100000011\n", 3, "record cut short"},
        Faulty{":01000000\n", 1, "record cut short"},
        Faulty{":0100000011E\n", 1, "record cut short"},
        Faulty{":010000001122CC\n", 1, "record longer than its byte count (01) says"},
        Faulty{":01000000G1EE\n", 1, "'G' is not a hexadecimal digit"},
        Faulty{":01000000 1EE\n", 1, "' ' is not a hexadecimal digit"},
        Faulty{":01000000\x01" "1EE\n", 1, "byte 01 is not a hexadecimal digit"},
        Faulty{"0100000011EE\n", 1, "a record starts with ':', not '0'"},
        Faulty{":0100000611E8\n", 1, "record type 06 is not known"},
        Faulty{":00000001FF\n:0100000011EE\n", 2, "data after the end record"},
        Faulty{":00000001FF\n\n:00000001FF\n", 3, "data after the end record"},
        Faulty{":0100000011EE\n", 1, "the file ends without an end record (:00000001FF): cut short?"},
        Faulty{"", 0, "the file holds no records"},
        Faulty{"\r\n\r\n", 2, "the file ends without an end record (:00000001FF): cut short?"},
        Faulty{":01080000AA4D\n:00000001FF\n", 1, "address 0x800 is past the chip (0x0 to 0x7FF)"},
        Faulty{":0100100011DE\n:0100100022CD\n", 2, "address 0x10 given twice, as 11 and as 22"},
        Faulty{":020000040001F9\n:0100000011EE\n", 2, "address 0x10000 is past the chip (0x0 to 0x7FF)"},
        Faulty{":0100000111ED\n", 1, "an end record holds 0 bytes, not 1"},
        Faulty{":03000004000100F8\n", 1, "an extended linear address record holds 2 bytes, not 3"},
        Faulty{":020010040001E9\n", 1, "an extended linear address record has the address field 0000, not 0010"},
        Faulty{":0000000200FE\n", 1, "record longer than its byte count (00) says"},
        Faulty{":00000002FE\n", 1, "an extended segment address record holds 2 bytes, not 0"},
        Faulty{":020000050001F8\n", 1, "a start linear address record holds 4 bytes, not 2"}));

// Some tools give the end record the start address; the end is taken all the same.
TEST(IntelHex, AnEndRecordWithAnAddressIsTaken) {
    // 1234h lies past the chip's last cell 7FFh, but an end record places no data, so its address
    // is not held against the range.
    const LoadResult result = read(":0100000011EE\n:00123401B9\n");
    ASSERT_FALSE(result.fault) << result.fault->message;
    EXPECT_EQ(result.image.given_count(), 1);
    EXPECT_EQ(result.image.cells[0], 0x11);
}

TEST(IntelHex, TheSameValueTwiceIsNoFault) {
    // The table has the other half of this rule: 11 and then 22 at the same address is a fault.
    EXPECT_FALSE(read(":0100100011DE\n:0100100011DE\n:00000001FF\n").fault);
}

TEST(IntelHex, TheWriterGivesSixteenByteRecordsInCrLfAndAnEndRecordThatReadBack) {
    ChipImage chip;
    // Seven is odd, so any 256 cells in a row hold 256 different values, and a byte written to a
    // neighbouring cell shows up.
    for (int cell = 0; cell < EAROM_CELLS; ++cell) chip.cells[size_t(cell)] = uint8_t(cell * 7 + 3);
    const std::string text = image::write_intel_hex(chip, 0);
    EXPECT_EQ(text.substr(0, 13), ":10000000030A");
    EXPECT_EQ(text.rfind(":00000001FF\r\n"), text.size() - 13);
    EXPECT_EQ(text.find(":04"), std::string::npos) << "no address record for a chip at 0";
    size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    // 2048 cells in records of 16 make 128 lines, and the end record makes 129.
    EXPECT_EQ(lines, 2048u / 16 + 1);
    EXPECT_EQ(text.find("\r\n"), 43u);  // ":" and 42 digits, then CR LF
    const LoadResult back = read(text);
    ASSERT_FALSE(back.fault) << back.fault->message;
    EXPECT_EQ(back.image.cells, chip.cells);
    EXPECT_EQ(back.image.given_count(), EAROM_CELLS);
}

TEST(IntelHex, OffsetsAcrossA64KiBoundaryGetAddressRecordsAndReadBack) {
    // The fixed seed gives the same cells on every run, so a failure can be repeated.
    std::mt19937 random(12);
    // F800h ends exactly at FFFFh. FC08h meets the boundary after 1016 cells, in the middle of a
    // sixteen-byte run, and 1FFFFh after a single cell. FFFFF800h ends at the last 32-bit address,
    // where the address one past the end needs the 64-bit type.
    for (const uint64_t offset : {uint64_t(0xF800), uint64_t(0xFC08), uint64_t(0x1FFFF), uint64_t(0xFFFFF800)}) {
        ChipImage chip;
        for (uint8_t& cell : chip.cells) cell = uint8_t(random());
        const std::string text = image::write_intel_hex(chip, offset);
        const LoadResult back = read(text, offset);
        ASSERT_FALSE(back.fault) << std::hex << offset << ": " << back.fault->message;
        EXPECT_EQ(back.image.cells, chip.cells);
        EXPECT_EQ(back.image.given_count(), EAROM_CELLS);
        EXPECT_TRUE(read(text, 0).fault) << "read without the offset, the addresses lie past the chip";
    }
}

TEST(IntelHex, TheLoadFileInterfaceReachesIt) {
    EXPECT_EQ(image::format_of_content(":00000001FF\n"), image::FileFormat::intel_hex);
    EXPECT_FALSE(image::read_load_file(":0100000011EE\n:00000001FF\n", image::FileFormat::intel_hex).fault);
    // Count 10h, address 0000, type 00, then the first cell: a new ChipImage holds FFh there.
    EXPECT_EQ(image::write_load_file(ChipImage(), image::FileFormat::intel_hex).substr(0, 11), ":10000000FF");
}

}  // namespace
