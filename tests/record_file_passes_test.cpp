// Whole record files burned and verified, from the command line and the menu.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::end_record;
using fakes::hex_record;
using fakes::lines_of;
using fakes::ProgramRig;
using fakes::row_text;
using fakes::TempFolder;

namespace {

// The tests compare whole lines of the transcript, so the blanks inside these texts count as much
// as the letters.
const std::string EOF_LINE = "**********  E O F   Code   Reached  *********";
const std::string READING = "READING JEDEC INPUT RECORD ......";

// Three records of 3, 2 and 2 bytes, 7 cells in all. R3 ends at 7FFh, the last of the chip's 2048
// cells. No data byte is FFh, which cells_written would take for a cell never written.
const std::string R1 = hex_record(0x000, {0x11, 0x22, 0x33});
const std::string R2 = hex_record(0x100, {0x44, 0x55});
const std::string R3 = hex_record(0x7FE, {0x66, 0x77});

// The records the pass echoed, without their ">>" and "<<".
std::vector<std::string> echoed(const std::string& transcript) {
    std::vector<std::string> records;
    for (const std::string& line : lines_of(transcript)) {
        if (line.rfind(">>", 0) == 0) records.push_back(line.substr(2, line.size() - 4));
    }
    return records;
}

// Counts lines equal to the whole text, leading and trailing blanks included; a line that only
// contains the text does not count.
int count_of(const std::string& transcript, const std::string& line) {
    int count = 0;
    for (const std::string& l : lines_of(transcript)) count += l == line;
    return count;
}

// Looks at the listed cells only, and an empty list is held by every chip. Where stray writes
// matter, a test has to check cells_written as well.
bool holds(const ProgramRig& rig, const std::vector<std::pair<int, int>>& cells) {
    for (const auto& [address, value] : cells) {
        if (rig.programmer.cell(address) != value) return false;
    }
    return true;
}
const std::vector<std::pair<int, int>> R1_CELLS{{0, 0x11}, {1, 0x22}, {2, 0x33}};
const std::vector<std::pair<int, int>> R2_CELLS{{0x100, 0x44}, {0x101, 0x55}};
const std::vector<std::pair<int, int>> R3_CELLS{{0x7FE, 0x66}, {0x7FF, 0x77}};

// An unwritten cell reads FFh, so this counts the cells with any other value. Data bytes of FFh
// would be missed; a test whose data holds them has to compare cell by cell with holds.
int cells_written(const ProgramRig& rig) {
    int count = 0;
    for (int address = 0; address < 2048; ++address) count += rig.programmer.cell(address) != 0xFF;
    return count;
}

TEST(BurnFile, LineEndsAndEndsOfDataTable) {
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::vector<std::string> echoed;
        int cells;  // how many cells hold data afterwards
        // False also covers the cases that stop on a bad record, whose last line is a message
        // instead.
        bool ends_with_eof_line;
    };
    // No end record here: the cases that want one add it, and the others show that the end of the
    // file or a Ctrl-Z ends the data just as well.
    const std::string three = R1 + "\r\n" + R2 + "\r\n" + R3 + "\r\n";
    // CR LF, a lone LF and a lone CR each end one line, so LF CR makes an empty line between two
    // ends and stops the burn. One empty line at the very end is let through; a second one, or one
    // between records, is a bad record. The Ctrl-Z inside R2 ends the data there, which leaves
    // ":0201", too short for a record.
    const Case cases[] = {
        {"CR LF with end record", three + end_record() + "\r\n", 0, {R1, R2, R3, end_record()}, 7, true},
        {"LF", R1 + "\n" + R2 + "\n" + R3 + "\n" + end_record() + "\n", 0, {R1, R2, R3, end_record()}, 7, true},
        {"CR", R1 + "\r" + R2 + "\r" + R3 + "\r" + end_record() + "\r", 0, {R1, R2, R3, end_record()}, 7, true},
        {"no end record", three, 0, {R1, R2, R3}, 7, true},
        {"no final line end", R1 + "\r\n" + R2 + "\r\n" + R3, 0, {R1, R2, R3}, 7, true},
        {"Ctrl-Z after the last line", three + "\x1A" + "garbage\r\n", 0, {R1, R2, R3}, 7, true},
        // A record that ends the burn is found before the first write: only it is shown.
        {"Ctrl-Z inside a line", R1 + "\r\n" + R2.substr(0, 5) + "\x1A" + R2.substr(5), 1, {R2.substr(0, 5)}, 0, false},
        {"one final empty line", three + "\r\n", 0, {R1, R2, R3}, 7, true},
        {"an empty line in the middle", R1 + "\r\n\r\n" + R2 + "\r\n", 1, {""}, 0, false},
        {"two empty lines at the end", three + "\r\n\r\n", 1, {""}, 0, false},
        {"empty file", "", 0, {}, 0, true},
        {"LF CR is two line ends", R1 + "\n\r" + R2 + "\n", 1, {""}, 0, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.write("image.hex", c.bytes);
        ProgramRig rig;
        EXPECT_EQ(rig.run({path}), c.status) << c.name;
        EXPECT_EQ(echoed(rig.keyboard.transcript), c.echoed) << c.name;
        // The total catches what the echo cannot: a burn that stops must leave 0 cells, although
        // R1 before the bad line was good.
        EXPECT_EQ(cells_written(rig), c.cells) << c.name;
        EXPECT_EQ(lines_of(rig.keyboard.transcript).back() == EOF_LINE, c.ends_with_eof_line) << c.name;
        EXPECT_TRUE(rig.programmer.violations().empty()) << c.name;
        EXPECT_EQ(fakes::read_file(path), c.bytes) << c.name;  // only ever read
    }
}

// Extended address (02, 04) and start address (03, 05) records, and what
// follows the end record, through the menu's burn; each file that burns is
// then verified from the menu against the chip it left.
TEST(MenuBurn, AddressRecordsStartRecordsAndWhatFollowsTheEnd) {
    const std::string ADDRESS_MESSAGE = "Current hardware only supports up to 11 address bits.";
    const std::string TYPE_MESSAGE = " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.";
    // Sixteen bytes, A0h to AFh. Segment 007Fh is shifted left by 4 bits to the base 7F0h, so they
    // fill the cells 7F0h to 7FFh exactly; a seventeenth byte would fall on 800h, past the chip.
    std::vector<uint8_t> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(uint8_t(0xA0 + i));
    std::vector<std::pair<int, int>> top_cells;
    for (int i = 0; i < 16; ++i) top_cells.push_back({0x7F0 + i, 0xA0 + i});
    // The bytes before the checksum add up to 06h, so the right checksum is FAh; FBh is one too
    // many.
    const std::string bad_checksum_04 = ":020000040000FB";
    const std::string end = end_record() + "\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // each ended by CR LF
        std::string after;               // bytes after the last line end
        int status;
        // Compared only for a case with status 1, where it is the last line but one, above the
        // line that says nothing was written.
        std::string last_line;
        // The cells that must hold these values; others may hold data too. For the joined files it
        // names R2's two cells, while R1's three show in the count of 5.
        std::vector<std::pair<int, int>> cells;
        // The number of cells on the whole chip that do not read FFh, so a byte burned at a wrong
        // address shows even if no row names that address.
        int cells_written;
    };
    // A base is judged by the data it places, not by itself: base 1 puts R1 at 10000h, past 11
    // address bits, yet the same 04 record with no data after it burns without complaint. An end
    // record also drops the base, so R2 after it lands at 100h. In the 80h case the sum is 12h,
    // the right checksum EEh, and 6Eh differs in the top bit alone.
    const Case cases[] = {
        {"02 of segment 0", {hex_record(0, {0, 0}, 2), R1, end_record()}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"04 of base 0", {hex_record(0, {0, 0}, 4), R1, end_record()}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"04 of base 1", {hex_record(0, {0, 1}, 4), R1, end_record()}, "", 1, ADDRESS_MESSAGE, {}, 0},
        {"04 of base 1, nothing after it", {hex_record(0, {0, 1}, 4), end_record()}, "", 0, EOF_LINE, {}, 0},
        // Bases whose linear address does not fit a signed 32-bit number.
        {"04 of base 8000", {hex_record(0, {0x80, 0x00}, 4), R1, end_record()}, "", 1, ADDRESS_MESSAGE, {}, 0},
        {"04 of base F00A", {hex_record(0, {0xF0, 0x0A}, 4), R1, end_record()}, "", 1, ADDRESS_MESSAGE, {}, 0},
        {"04 of base FFFF, last address", {hex_record(0, {0xFF, 0xFF}, 4), hex_record(0xFFFF, {0x12}), end_record()},
         "", 1, ADDRESS_MESSAGE, {}, 0},
        {"02 of segment FFFF", {hex_record(0, {0xFF, 0xFF}, 2), R1, end_record()}, "", 1, ADDRESS_MESSAGE, {}, 0},
        {"02 of segment 007F, 16 bytes at 0000", {hex_record(0, {0x00, 0x7F}, 2), hex_record(0, sixteen), end_record()},
         "", 0, EOF_LINE, top_cells, 16},
        {"02 of segment 007F, 17 bytes at 0000",
         {hex_record(0, {0x00, 0x7F}, 2), hex_record(0, std::vector<uint8_t>(17, 0x5A)), end_record()}, "", 1,
         ADDRESS_MESSAGE, {}, 0},
        {"03 is ignored", {R1, hex_record(0, {0x12, 0x34, 0x56, 0x78}, 3), end_record()}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"05 is ignored", {R1, hex_record(0, {0, 0, 0x01, 0x00}, 5), end_record()}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"06", {R1, hex_record(0, {}, 6), end_record()}, "", 1, TYPE_MESSAGE, {}, 0},
        {"04 with a bad checksum", {bad_checksum_04, R1, end_record()}, "", 1, "BAD JEDEC RECORD CHECKSUM.", {}, 0},
        {"a checksum off by exactly 80h", {R1, ":01000000116E", end_record()}, "", 1, "BAD JEDEC RECORD CHECKSUM.",
         {}, 0},
        // Some tools give the end record the start address.
        {"an end record at 1234h", {R1, ":00123401B9"}, "", 0, EOF_LINE, R1_CELLS, 3},
        // After the end record.
        {"two empty lines after the end", {R1, end_record(), "", ""}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"blanks, tabs and NULs after the end", {R1, end_record(), "   ", "\t \t", std::string(5, '\0')},
         std::string(30, '\0'), 0, EOF_LINE, R1_CELLS, 3},
        {"a second file joined after the end", {R1, end_record(), "", R2, end_record()}, "", 0, EOF_LINE,
         R2_CELLS, 5},
        {"the end record ends a base", {hex_record(0, {0, 1}, 4), end_record(), R2, end_record()}, "", 0, EOF_LINE,
         R2_CELLS, 2},
        {"an empty line inside the second file", {R1, end_record(), R2, "", R3}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        {"text after the end", {R1, end_record(), "; end of image"}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        {"blanks, then text, after the end", {R1, end_record(), "  Z"}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        {"an empty line before the end", {R1, "", end_record()}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        // A byte-order mark at the very start only.
        {"a UTF-8 byte-order mark first", {"\xEF\xBB\xBF" + R1, end_record()}, "", 0, EOF_LINE, R1_CELLS, 3},
        {"a byte-order mark on the second line", {R1, "\xEF\xBB\xBF" + R2}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        {"half a byte-order mark", {"\xEF\xBB" + R1}, "", 1, "BAD JEDEC RECORD.", {}, 0},
        {"a byte-order mark alone", {}, "\xEF\xBB\xBF", 0, EOF_LINE, {}, 0},
    };
    for (const Case& c : cases) {
        // Each line gets its CR LF here, while the bytes of after follow with no line end, as the
        // tail of NULs and the lone byte-order mark need.
        std::string bytes;
        for (const std::string& line : c.lines) bytes += line + "\r\n";
        bytes += c.after;
        TempFolder folder;
        const std::string path = folder.write("image.hex", bytes);
        ProgramRig rig;
        // A takes the burn and then the file's name. Q is for the menu that comes back after a
        // good burn; a bad record ends the program before the menu asks again.
        rig.keyboard.line("A").line(path).line("Q");
        EXPECT_EQ(rig.run(), c.status) << c.name;
        const std::vector<std::string> lines = lines_of(rig.keyboard.transcript);
        // After a good burn the menu is shown again, then Q; a record that
        // would end the burn ends it before the first write.
        if (c.status == 0) {
            // Exactly one such line: records after the first end record belong to the same pass
            // and do not start another.
            EXPECT_EQ(count_of(rig.keyboard.transcript, EOF_LINE), 1) << c.name;
        } else {
            // The next line indexes the last line but one, so a shorter transcript has to stop the
            // test here.
            ASSERT_GE(lines.size(), 2u) << c.name;
            EXPECT_EQ(lines[lines.size() - 2], c.last_line) << c.name;
            EXPECT_EQ(lines.back(), "Nothing was written to the chip.") << c.name;
            // Pulses are counted as well as cells, since a write of FFh would leave no trace in
            // the cells.
            EXPECT_EQ(rig.programmer.write_pulses(), 0) << c.name;
        }
        EXPECT_TRUE(holds(rig, c.cells)) << c.name;
        EXPECT_EQ(cells_written(rig), c.cells_written) << c.name;
        EXPECT_TRUE(rig.programmer.violations().empty()) << c.name;
        // A failing case left the chip blank, so there is nothing to verify.
        if (c.status != 0) continue;
        // The same rig runs a second time and its board keeps its cells, so B compares the file
        // with what the burn left. The empty line is the Enter that the summary screen waits for.
        rig.keyboard.line("B").line(path).line("").line("Q");
        EXPECT_EQ(rig.run(), 0) << c.name;
        EXPECT_EQ(count_of(rig.keyboard.transcript, "  N O    E R R O R S    O N    C O M P A R E ."), 1) << c.name;
        EXPECT_EQ(rig.keyboard.transcript.find("MISMATCH"), std::string::npos) << c.name;
    }
}

// The menu's verify uses the base too: a chip burned at 7F0h differs from
// the same record read without its 02 record.
TEST(MenuVerify, TheBaseOfAnAddressRecordPlacesTheComparedBytes) {
    TempFolder folder;
    // Both files hold the bytes 1 and 2 at record address 0; only the 02 record moves them, to
    // 7F0h and 7F1h.
    const std::string based = folder.write("based.hex", hex_record(0, {0x00, 0x7F}, 2) + "\n" + hex_record(0, {1, 2}) + "\n" + end_record() + "\n");
    const std::string plain = folder.write("plain.hex", hex_record(0, {1, 2}) + "\n" + end_record() + "\n");
    ProgramRig rig;
    ASSERT_EQ(rig.run({based}), 0);
    EXPECT_TRUE(holds(rig, {{0x7F0, 1}, {0x7F1, 2}}));
    // Each mismatch waits for Enter and so does the summary: two mismatches need three empty lines
    // before Q.
    rig.keyboard.line("B").line(plain).line("").line("").line("").line("Q");
    EXPECT_EQ(rig.run(), 0);
    // The plain file is compared at cells 0 and 1, which the burn never reached, so both of its
    // bytes differ. Without the base in the burn they would match.
    EXPECT_EQ(count_of(rig.keyboard.transcript, " MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!"), 2);
    // Addresses and data are shown in decimal: the unwritten cell 0 reads FFh, 255, where the file
    // has 1.
    EXPECT_NE(rig.keyboard.transcript.find(" Decimal Address = >0<    Data read as >255<    Data should be >1<   "),
              std::string::npos);
}

TEST(BurnFile, APassReadsBeforeEachRecordAndEndsWithTheEndOfFileLine) {
    TempFolder folder;
    const std::string path = folder.write("three.hex", R1 + "\r\n" + R2 + "\r\n" + R3 + "\r\n" + end_record() + "\r\n");
    ProgramRig rig;
    EXPECT_EQ(rig.run({path}), 0);
    // The whole transcript is compared, so a line too many or out of order fails the test as much
    // as a missing one.
    std::vector<std::string> expected{"Initializing 8255 .................", "Initialize complete................"};
    for (const std::string& record : {R1, R2, R3, end_record()}) {
        expected.insert(expected.end(), {READING, "JEDEC RECORD READ IN AS", ">>" + record + "<<"});
    }
    // The end record does not end the reading by itself: one more READING line follows it, and
    // only then is the end of the file found.
    expected.insert(expected.end(), {READING, EOF_LINE});
    EXPECT_EQ(lines_of(rig.keyboard.transcript), expected);
    EXPECT_TRUE(holds(rig, R1_CELLS) && holds(rig, R2_CELLS) && holds(rig, R3_CELLS));
}

TEST(BurnFile, ALongLineIsEchoedWithItsFirst79CharactersAndTheRestSkipped) {
    // 24 data bytes make a record of 1 + 2 + 4 + 2 + 48 + 2 = 59 characters; the blank and forty x
    // bring the line to 100. The record lies whole within the first 79, so the cut falls in the
    // text behind it.
    const std::string long_line = hex_record(0x20, std::vector<uint8_t>(24, 0x5A)) + " " + std::string(40, 'x');
    ASSERT_EQ(long_line.size(), 100u);
    TempFolder folder;
    const std::string path = folder.write("long.hex", long_line + "\r\n" + R1 + "\r\n");
    ProgramRig rig;
    EXPECT_EQ(rig.run({path}), 0);
    EXPECT_EQ(echoed(rig.keyboard.transcript), (std::vector<std::string>{long_line.substr(0, 79), R1}));
    // The record's last byte, at 37h, shows that all 24 were burned. R1 below shows that the 21
    // characters cut off were skipped up to the line end and not read as a record of their own.
    EXPECT_EQ(rig.programmer.cell(0x20 + 23), 0x5A);
    EXPECT_TRUE(holds(rig, R1_CELLS));
}

TEST(BurnFile, ADamagedRecordEndsTheBurnWithItsMessageAndStatus1) {
    TempFolder folder;
    // The bytes of R2 before its checksum add up to 9Ch, so the right checksum is 64h and 00 is
    // wrong.
    const std::string damaged = R2.substr(0, R2.size() - 2) + "00";
    const std::string path = folder.write("damaged.hex", R1 + "\n" + damaged + "\n" + R3 + "\n");
    ProgramRig rig;
    EXPECT_EQ(rig.run({path}), 1);
    const std::vector<std::string> lines = lines_of(rig.keyboard.transcript);
    // The bad record is shown once more, without its marks, above the message. R1 before it was
    // good but must not have been burned either.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{damaged, "BAD JEDEC RECORD CHECKSUM.", "Nothing was written to the chip."}));
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

// A named file is read through with the burn's rules before the first write:
// a record that would end the burn is shown with its lines as the burn shows
// them, then one line says that nothing was written, and no cell is touched.
TEST(BurnFile, AFileTheBurnWouldStopOnWritesNothing) {
    const std::string NOTHING = "Nothing was written to the chip.";
    // Used where a byte count over 24 stops the burn: this closing line also names the command
    // that takes such records.
    const std::string TOO_LONG =
        "Nothing was written to the chip; earom --write FILE takes records of up to 255 bytes.";
    const std::string r32 = hex_record(0x20, std::vector<uint8_t>(32, 0x5A));
    // G stands in the byte count, the first field to be converted.
    const std::string bad_count = ":0G00000000";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> shown;  // after the first READING line
    };
    const Case cases[] = {
        {"32-byte records", R1 + "\r\n" + r32 + "\r\n" + end_record() + "\r\n",
         {"JEDEC RECORD READ IN AS", ">>" + r32 + "<<", "BYTE COUNT > 24. BYTE_CNT = >32<", "BAD BYTE COUNT.", TOO_LONG}},
        {"a digit that is not one", R1 + "\n" + bad_count + "\n",
         {"JEDEC RECORD READ IN AS", ">>" + bad_count + "<<", "INVALID HEX CHAR IN CONVERT_TO_INT STRING.", bad_count,
          "BAD JEDEC RECORD.", NOTHING}},
        {"an address past the chip in the last record", R1 + "\n" + R2 + "\n" + hex_record(0x7FF, {1, 2}) + "\n",
         {"JEDEC RECORD READ IN AS", ">>" + hex_record(0x7FF, {1, 2}) + "<<",
          "Current hardware only supports up to 11 address bits.", NOTHING}},
        {"a record type of 06", R1 + "\n" + hex_record(0, {}, 6) + "\n" + end_record() + "\n",
         {"JEDEC RECORD READ IN AS", ">>" + hex_record(0, {}, 6) + "<<",
          " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.", NOTHING}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.write("image.hex", c.bytes);
        // The same file goes in from the command line and from the menu, and both ways must show
        // the same lines and leave the chip alone. The menu's keys have no Q, because the bad
        // record ends the program with status 1.
        for (const bool from_menu : {false, true}) {
            ProgramRig rig;
            if (from_menu) rig.keyboard.line("A").line(path);
            EXPECT_EQ(from_menu ? rig.run() : rig.run({path}), 1) << c.name;
            const std::vector<std::string> lines = lines_of(rig.keyboard.transcript);
            // What stands above the first READING line depends on how the burn was started, so the
            // comparison begins after it and runs to the end of the transcript. R1 is not among
            // the lines shown: only the record that stops the burn is.
            const auto reading = std::find(lines.begin(), lines.end(), READING);
            // Going one past the end iterator below would be undefined, so a missing line stops
            // the test here.
            ASSERT_NE(reading, lines.end()) << c.name;
            EXPECT_EQ(std::vector<std::string>(reading + 1, lines.end()), c.shown) << c.name << from_menu;
            EXPECT_EQ(rig.programmer.write_pulses(), 0) << c.name;
            EXPECT_EQ(cells_written(rig), 0) << c.name;
            EXPECT_EQ(fakes::read_file(path), c.bytes) << c.name;
        }
    }
}

// The file is held in memory up to 16 MiB: a file of exactly that length
// burns; a longer one (a device that never ends) is refused.
TEST(BurnFile, AFileLongerThan16MebibytesIsRefusedBeforeTheFirstWrite) {
    const std::string records = R1 + "\r\n" + end_record() + "\r\n";
    TempFolder folder;
    // NULs fill the file to exactly 16777216 bytes. After the end record they pass as blank, so
    // only the length can decide between this file and the next, which has one byte more.
    const std::string fits = folder.write("fits.hex", records + std::string((16u << 20) - records.size(), '\0'));
    const std::string longer = folder.write("longer.hex", records + std::string((16u << 20) - records.size() + 1, '\0'));
    ProgramRig rig;
    EXPECT_EQ(rig.run({fits}), 0);
    EXPECT_TRUE(holds(rig, R1_CELLS));
    // A rig of its own, so that the pulse count below is not that of the burn before.
    ProgramRig refused;
    EXPECT_EQ(refused.run({longer}), 1);
    const std::vector<std::string> lines = lines_of(refused.keyboard.transcript);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"THE FILE IS LONGER THAN 16 MB, TOO LONG FOR A RECORD FILE.",
                                        "Nothing was written to the chip."}));
    EXPECT_EQ(refused.programmer.write_pulses(), 0);
}

TEST(BurnFile, FilesWrittenByTwoToolsBurnAndVerifyWithoutMismatch) {
    // The paths are relative, so the test has to run from the folder that holds examples.
    for (const char* example : {"examples/counter.hex", "examples/counter-lf.hex"}) {
        ProgramRig rig;
        EXPECT_EQ(rig.run({example}), 0) << example;
        EXPECT_EQ(rig.programmer.cell(0), 0x03) << example;
        EXPECT_EQ(rig.programmer.cell(0xE0), 'E') << example;
        EXPECT_EQ(rig.programmer.cell(0xFF), 0x00) << example;
        // The first cell past the image still reads FFh, as an unwritten one does.
        EXPECT_EQ(rig.programmer.cell(0x100), 0xFF) << example;
        rig.keyboard.line("B").line(example).line("").line("Q");
        EXPECT_EQ(rig.run(), 0) << example;
        EXPECT_NE(rig.keyboard.transcript.find("  N O    E R R O R S    O N    C O M P A R E ."), std::string::npos)
            << example;
        EXPECT_EQ(rig.keyboard.transcript.find("MISMATCH"), std::string::npos) << example;
        EXPECT_TRUE(rig.programmer.violations().empty()) << example;
    }
}

TEST(VerifyFile, AChipThatDiffersIsReportedByteByByteThenTheErrorSummary) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"examples/counter.hex"}), 0);
    // Taken between the burn and the verify, so that the check at the end sees only what the
    // verify itself would have written.
    const int writes_after_burn = rig.programmer.writes_stored();
    // Three mismatches and the summary each wait for Enter, which makes four empty lines; with
    // fewer, Q would be taken by one of those waits.
    rig.keyboard.line("B").line("examples/counter-patched.hex").line("").line("").line("").line("");
    rig.keyboard.line("Q");
    EXPECT_EQ(rig.run(), 0);
    const std::string& t = rig.keyboard.transcript;
    EXPECT_EQ(count_of(t, " MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!"), 3);
    EXPECT_NE(t.find(" Decimal Address = >5<    Data read as >38<    Data should be >0<   "), std::string::npos);
    // Address 224 is E0h, where the chip holds 'E' (69) and the patched file 'e' (101).
    EXPECT_NE(t.find(" Decimal Address = >224<    Data read as >69<    Data should be >101<   "), std::string::npos);
    // The summary screen, as it stood while it waited for Enter.
    const SCREEN_IMAGE& summary = rig.keyboard.screens_at_reads.at(rig.keyboard.screens_at_reads.size() - 2);
    EXPECT_EQ(row_text(summary, 12), "             E R R O R S    O N   C O M P A R E , (You've got problems)");
    EXPECT_EQ(row_text(summary, 14), "           P R E S S   E N T E R   T O   C O N T I N U E .");
    EXPECT_EQ(rig.programmer.writes_stored(), writes_after_burn);  // a verify never writes
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST(VerifyFile, AnEmptyFileAndAnLfOnlyLineShowTheNoErrorsSummary) {
    TempFolder folder;
    ProgramRig rig;
    // With no record in the file nothing is compared, so only the summary waits for Enter, then
    // the menu takes Q.
    rig.keyboard.line("B").line(folder.write("empty.hex", "")).line("").line("Q");
    EXPECT_EQ(rig.run(), 0);
    // One image is kept for each read of the keyboard. The last belongs to the menu's Q, the one
    // before it to the summary's Enter.
    const SCREEN_IMAGE& summary = rig.keyboard.screens_at_reads.at(rig.keyboard.screens_at_reads.size() - 2);
    EXPECT_EQ(row_text(summary, 12), "           N O    E R R O R S    O N    C O M P A R E .");
    EXPECT_EQ(count_of(rig.keyboard.transcript, READING), 1);
    EXPECT_EQ(count_of(rig.keyboard.transcript, EOF_LINE), 1);
}

TEST(OpenFailure, AMissingFileAndAFolderAreReportedWithTheirErrorNumbersAndReasons) {
    TempFolder folder;
    const struct {
        std::string name;
        int error_number;
        const char* reason;
        int open_error;  // faked for every open, 0 for none
    } cases[] = {{(folder.path() / "missing.hex").string(), 2, "No such file or directory", 0},
                 {folder.path().string(), 21, "Is a directory", 0},
                 {(folder.path() / "locked.hex").string(), 13, "Permission denied", EACCES}};
    for (const auto& c : cases) {
        // The number shown is the system's errno value: 2 is ENOENT, 21 EISDIR, 13 EACCES.
        const std::string report = "File not found, try again. IOResult = " + std::to_string(c.error_number);
        // From the command line: the report, the reason, Enter, then status 1.
        ProgramRig command_line;
        // locked.hex is never created: the faked open fails with EACCES, so the case does not
        // depend on the rights of the user who runs the test.
        command_line.files.open_error = c.open_error;
        command_line.keyboard.line("");
        EXPECT_EQ(command_line.run({c.name}), 1) << c.name;
        const std::vector<std::string> lines = lines_of(command_line.keyboard.transcript);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{report, c.reason, "PRESS ENTER TO restart program.", ""}));

        // From the menu: the report, Enter, the burn's beep and the menu again.
        ProgramRig menu;
        menu.files.open_error = c.open_error;
        // A and B each take the name and then the Enter that the report waits for. A failed open
        // is no end here: the menu comes back both times, and Q ends with status 0.
        menu.keyboard.line("A").line(c.name).line("").line("B").line(c.name).line("").line("Q");
        EXPECT_EQ(menu.run(), 0) << c.name;
        EXPECT_EQ(count_of(menu.keyboard.transcript, report), 2);
        EXPECT_EQ(count_of(menu.keyboard.transcript, c.reason), 2);
        std::vector<int> tones;
        // Events of 0 hertz are no tones and are left out, so the list below holds only what
        // sounds, in order.
        for (const fakes::ToneEvent& event : menu.speaker.events) {
            if (event.hertz != 0) tones.push_back(event.hertz);
        }
        EXPECT_EQ(tones, (std::vector<int>{500, 2000}));  // A beeps, B does not, then Q
    }
}

TEST(OpenFailure, ANameLongerThan79CharactersIsRefusedNotShortenedIntoAnotherFile) {
    // A file whose path is exactly the first 79 characters of the name given.
    TempFolder folder;
    const std::string folder_path = folder.path().string() + "/";
    // Padded to exactly 79 characters. The folder's path has to be shorter than that, or the
    // subtraction wraps around and the string cannot be made.
    const std::string prefix = folder_path + std::string(79 - folder_path.size(), 'p');
    ASSERT_EQ(prefix.size(), 79u);
    // The folder's write takes a name within the folder, so the path in front is cut off again.
    folder.write(prefix.substr(folder_path.size()), R1 + "\r\n");
    // 83 characters. If the program cut it to 79 it would open the file just written and burn R1,
    // which the empty chip and the missing echoes further down rule out.
    const std::string long_name = prefix + ".hex";
    const std::string report = "File not found, try again. IOResult = 36";  // ENAMETOOLONG

    ProgramRig command_line;
    command_line.keyboard.line("");
    EXPECT_EQ(command_line.run({long_name}), 1);
    EXPECT_EQ(count_of(command_line.keyboard.transcript, report), 1);
    EXPECT_EQ(count_of(command_line.keyboard.transcript, "File name too long"), 1);

    ProgramRig menu;
    menu.keyboard.line("A").line(long_name).line("").line("B").line(long_name).line("").line("Q");
    EXPECT_EQ(menu.run(), 0);
    EXPECT_EQ(count_of(menu.keyboard.transcript, report), 2);

    for (const ProgramRig* rig : {&command_line, &menu}) {
        EXPECT_EQ(cells_written(*rig), 0);
        EXPECT_TRUE(echoed(rig->keyboard.transcript).empty());
    }
    // The first 79 characters alone name the file, which then burns.
    ProgramRig exact;
    // 79 characters are still taken: the limit itself is allowed.
    EXPECT_EQ(exact.run({prefix}), 0);
    EXPECT_TRUE(holds(exact, R1_CELLS));
}

TEST(TypedName, AUtf8NameTypedOnTheFullScreenOpensTheFileTheCommandLineNames) {
    // As the full-screen terminal hands the keys over: each letter beyond
    // ASCII its UTF-8 bytes with its PC glyph, or the stand-in (o-slash, euro).
    TempFolder folder;
    const std::string name = "\u00FCn\u00EFc\u00F8d\u00E9-\u20AC.hex";
    const std::string path = folder.write(name, R1 + "\r\n" + end_record() + "\r\n");

    ProgramRig command_line;
    EXPECT_EQ(command_line.run({path}), 0);
    EXPECT_TRUE(holds(command_line, R1_CELLS));

    ProgramRig menu;
    // The folder part is typed without Enter, so the name's letters follow on the same line.
    menu.keyboard.line("A").type(folder.path().string() + "/");
    const struct {
        const char* bytes;
        // The single byte the screen shows for the letter; 0 marks plain ASCII, which is typed as
        // it is.
        uint8_t shown_as;
    } typed[] = {{"\u00FC", 0x81}, {"n", 0}, {"\u00EF", 0x8B}, {"c", 0}, {"\u00F8", 0xFE}, {"d", 0},
                 {"\u00E9", 0x82}, {"-", 0}, {"\u20AC", 0xFE}, {".hex", 0}};
    for (const auto& key : typed) {
        if (key.shown_as == 0) {
            menu.keyboard.type(key.bytes);
        } else {
            // Bytes and glyph go in together: the file is opened by the UTF-8 bytes, while the
            // screen shows one PC character for each letter.
            menu.keyboard.type_text(key.bytes, key.shown_as);
        }
    }
    menu.keyboard.key(KEY_CODE_ENTER).line("Q");
    EXPECT_EQ(menu.run(), 0);
    EXPECT_TRUE(holds(menu, R1_CELLS));
    EXPECT_EQ(echoed(menu.keyboard.transcript), (std::vector<std::string>{R1, end_record()}));
    // The transcript holds the glyph bytes. The literal is split after \x8B and \xFE because the c
    // and the d that follow are hex digits and would be read into the escape.
    EXPECT_NE(menu.keyboard.transcript.find("/\x81n\x8B" "c\xFE" "d\x82-\xFE.hex\n"), std::string::npos);
}

TEST(ReadFailure, AReadErrorIsARuntimeErrorWithItsNumberAsStatusAndTheOffsetReached) {
    TempFolder folder;
    const std::string path = folder.write("a.hex", R1 + "\r\n" + R2 + "\r\n" + end_record() + "\r\n");
    const struct {
        // The reads in order, each an error number and a length: an error of 0 gives that many
        // bytes, any other makes the read fail.
        std::deque<fakes::FakedFiles::ScriptedRead> script;
        int status;
        // The offset counts the bytes already received. R1 and its CR LF are 17 + 2 = 19, so a
        // failure in the second read is reported at offset 19.
        std::string last_line;
    } cases[] = {
        {{{EIO, 0}}, 5, "Runtime error 005 at READ_RECORD_LINE, file offset 0"},
        // The first line arrives in a read of its own; the next read fails.
        {{{0, uint32_t(R1.size() + 2)}, {EACCES, 0}}, 13,
         "Runtime error 013 at READ_RECORD_LINE, file offset " + std::to_string(R1.size() + 2)},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        rig.files.read_script = c.script;
        EXPECT_EQ(rig.run({path}), c.status);
        EXPECT_EQ(lines_of(rig.keyboard.transcript).back(), c.last_line);
        // A runtime error leaves the pass halfway, and the file must be closed all the same.
        EXPECT_TRUE(rig.files.open_handles.empty());
    }
}

// A file of many buffers' worth (every cell, 16 to a record) burns whole.
TEST(BurnFile, AFileLongerThanOneBufferBurnsWhole) {
    std::string bytes;
    std::vector<std::pair<int, int>> cells;
    for (int address = 0; address < 2048; address += 16) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i) {
            // The value repeats only after 256 cells, so a record burned at a neighbour's address
            // does not match. Some values are FFh, which cells_written would miss; hence the list
            // of cells for holds.
            data.push_back(uint8_t((address + i) * 5 + 1));
            cells.push_back({address + i, uint8_t((address + i) * 5 + 1)});
        }
        bytes += hex_record(address, data) + "\r\n";
    }
    bytes += end_record() + "\r\n";
    // 128 records of 45 bytes with their line ends, and the end record, come to 5773 bytes. The
    // check keeps the file longer than 4096 if the loop is ever changed.
    ASSERT_GT(bytes.size(), 4096u);
    TempFolder folder;
    const std::string path = folder.write("whole.hex", bytes);
    ProgramRig rig;
    EXPECT_EQ(rig.run({path}), 0);
    EXPECT_TRUE(holds(rig, cells));
    EXPECT_EQ(count_of(rig.keyboard.transcript, EOF_LINE), 1);
}

// Every fifth scripted read is interrupted and the others give 1 to 3 bytes. The 160 that give
// data are more than the file's 66 bytes can use up, so the script lasts through the whole file.
// An interrupted read has to be tried again, and a CR LF split over two reads is still one line
// end.
TEST(ReadFailure, InterruptedAndShortReadsLoseNoByte) {
    TempFolder folder;
    const std::string path = folder.write("a.hex", R1 + "\r\n" + R2 + "\r\n" + R3 + "\r\n" + end_record() + "\r\n");
    ProgramRig rig;
    // Reads interrupted by a signal, and reads of one to three bytes, cutting
    // the CR LF pairs apart.
    for (int i = 0; i < 200; ++i) rig.files.read_script.push_back(i % 5 == 0 ? fakes::FakedFiles::ScriptedRead{EINTR, 0} : fakes::FakedFiles::ScriptedRead{0, uint32_t(1 + i % 3)});
    EXPECT_EQ(rig.run({path}), 0);
    EXPECT_EQ(echoed(rig.keyboard.transcript), (std::vector<std::string>{R1, R2, R3, end_record()}));
    EXPECT_TRUE(holds(rig, R1_CELLS) && holds(rig, R2_CELLS));
}

TEST(OperatorInput, AnEmptyNameReadsTypedRecordsUntilALineStartingWithCtrlZ) {
    ProgramRig rig;
    // The empty name after A chooses typed records. Ctrl-Z is a character of its line like any
    // other, so it needs the Enter after it before it can end the data; Q then goes to the menu.
    rig.keyboard.line("A").line("").line(R1).line(R2).type("\x1A").key(KEY_CODE_ENTER).line("Q");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(echoed(rig.keyboard.transcript), (std::vector<std::string>{R1, R2}));
    EXPECT_TRUE(holds(rig, R1_CELLS) && holds(rig, R2_CELLS));
    EXPECT_EQ(count_of(rig.keyboard.transcript, EOF_LINE), 1);
    // The typed records, the Ctrl-Z line and Q were all read, none left over for a prompt that did
    // not come.
    EXPECT_EQ(rig.keyboard.keys_left(), 0u);
}

// The operand "-" burns the records of standard input as the keyboard's are
// read; any other name, "/path/-" among them, is a file.
TEST(OperatorInput, TheOperandDashBurnsTheRecordsOfStandardInput) {
    ProgramRig rig;
    // The same keys as from the menu, but without A, the empty name and Q: the program ends after
    // the burn.
    rig.keyboard.line(R1).line(R2).type("\x1A").key(KEY_CODE_ENTER);
    EXPECT_EQ(rig.run({"-"}), 0);
    EXPECT_EQ(echoed(rig.keyboard.transcript), (std::vector<std::string>{R1, R2}));
    EXPECT_TRUE(holds(rig, R1_CELLS) && holds(rig, R2_CELLS));
    EXPECT_EQ(lines_of(rig.keyboard.transcript).back(), EOF_LINE);

    TempFolder folder;
    // A file that is really called "-". With the folder in front, the operand is no longer the
    // bare dash and must be opened as a file.
    const std::string dash = folder.write("-", R3 + "\r\n");
    ProgramRig file;
    EXPECT_EQ(file.run({dash}), 0);
    EXPECT_TRUE(holds(file, R3_CELLS));
    EXPECT_EQ(file.keyboard.keys_left(), 0u);

    // On the executable, standard input a file of CR LF lines.
    const fakes::ChildRun piped = fakes::run_child({fakes::build_dir() + "/earom-sim", "-"},
                                                   fakes::read_file("examples/counter.hex"), 20000);
    EXPECT_EQ(piped.status, 0) << piped.output;
    // The first record of the file, whose first data byte 03h is what the burn from the file finds
    // in cell 0.
    EXPECT_EQ(count_of(piped.output, ">>" + std::string(":10000000030A11181F262D343B424950575E656C78") + "<<"), 1)
        << piped.output;
    EXPECT_EQ(count_of(piped.output, EOF_LINE), 1) << piped.output;
}

// An empty typed line right before the line that ends the data is only the
// last line end; one with more lines after it is a bad record.
TEST(OperatorInput, AnEmptyTypedLineIsALineEndOnlyRightBeforeTheEnd) {
    ProgramRig ending;
    // The empty line can be judged only once the next line is in: here that is the Ctrl-Z, so it
    // passes and is not echoed.
    ending.keyboard.line("A").line("").line(R1).line("").type("\x1A").key(KEY_CODE_ENTER).line("Q");
    EXPECT_EQ(ending.run(), 0);
    EXPECT_EQ(echoed(ending.keyboard.transcript), (std::vector<std::string>{R1}));
    EXPECT_EQ(count_of(ending.keyboard.transcript, EOF_LINE), 1);

    ProgramRig inside;
    // Here another line follows the empty one, which makes it a bad record. The keys have no Q,
    // because the program ends there.
    inside.keyboard.line("A").line("").line(R1).line("").line("").line(R2);
    EXPECT_EQ(inside.run(), 1);
    // R1 is on the chip although the run failed: typed records cannot be read through in advance
    // as a named file is, so each is burned before the next is read.
    EXPECT_TRUE(holds(inside, R1_CELLS));
    EXPECT_EQ(lines_of(inside.keyboard.transcript).back(), "BAD JEDEC RECORD.");
}

// Typed records go one at a time: those before a bad one are burned.
TEST(OperatorInput, TypedRecordsAreBurnedOneAtATimeBeforeABadOne) {
    ProgramRig rig;
    // The record of type 06 ends the program, so R2 behind it is not burned and no Q is needed.
    rig.keyboard.line("A").line("").line(R1).line(hex_record(0, {}, 6)).line(R2);
    EXPECT_EQ(rig.run(), 1);
    EXPECT_TRUE(holds(rig, R1_CELLS));
    EXPECT_EQ(lines_of(rig.keyboard.transcript).back(), " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.");
}

TEST(OperatorInput, AnEndedInputEndsTheTypedRecordsAndThenThePromptsEndTheProgram) {
    ProgramRig rig;
    rig.keyboard.line("A").line("").line(R1).type(R2);  // the input ends after R2, without Enter
    EXPECT_EQ(rig.run(), 1);
    // R2 counts as a whole record without its Enter: the end of the input ends the line too, and
    // the record is burned.
    EXPECT_EQ(echoed(rig.keyboard.transcript), (std::vector<std::string>{R1, R2}));
    EXPECT_TRUE(holds(rig, R1_CELLS) && holds(rig, R2_CELLS));
    // Status 1 comes from the menu, not from the burn: the burn ends well, and the next prompt
    // then finds no input left.
    EXPECT_EQ(lines_of(rig.keyboard.transcript).back(), "END OF OPERATOR INPUT.");
}

}  // namespace
