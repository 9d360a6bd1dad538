// One record through the burn and the verify, against the simulated chip.
#include <gtest/gtest.h>

#include <map>

#include "records/jedec_record.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::end_record;
using fakes::hex_record;
using fakes::changed_cells;
using fakes::ProgramRig;

namespace {

// Runs single records through BURN_RECORD and VERIFY_RECORD on a simulated programmer and checks
// how the call ended, what was printed and what the cells hold. rig.call turns the end of the
// program into a status, so a refused record can be tested like one that is taken. The burn is
// driven mainly by a table with a new rig for each row, while the verify tests set the cells first
// and queue the Enter keys the reports wait for. Expected cells are built with counting and
// cells_from and compared as whole maps.
constexpr int FATAL = 1;
// What rig.call gives when the function came back to its caller instead of ending the program.
constexpr int RETURNED = ProgramRig::NOT_ENDED;
// Expected for a bad digit in the address field; the rows with a bad digit in the data or the
// checksum are refused without it.
const std::string WARNING = "INVALID HEX CHAR IN CONVERT_TO_INT STRING.\n";

// Values run on from first and wrap after FFh: counting(24, 0x40) gives 40h to 57h.
std::vector<uint8_t> counting(int count, int first = 0) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(first + i));
    return bytes;
}

// In the form changed_cells returns, address to value: {1, 2} at 7F8h becomes 7F8h: 1 and 7F9h: 2.
std::map<int, int> cells_from(int address, const std::vector<uint8_t>& bytes) {
    std::map<int, int> cells;
    for (size_t i = 0; i < bytes.size(); ++i) cells[address + int(i)] = bytes[i];
    return cells;
}

TEST(BurnRecord, TableOfRecords) {
    const std::string four_claimed_two_given = ":04001000AABB";  // ends after its second data byte
    struct Case {
        const char* name;
        std::string record;
        int status;
        std::string transcript;
        // Can hold cells even where the status is FATAL, since a burn that stops midway keeps what
        // it wrote.
        std::map<int, int> cells;
    };
    // 24 is the largest byte count taken; the rows with 19h (25) are refused.
    const std::string twenty_four = hex_record(0x0000, counting(24, 0x40));
    // The rows also fix the order of the checks. The count comes first: ":19" alone, and 25 zero
    // bytes with a wrong checksum, both get the count message. The length and checksum come before
    // any write, so those rows leave no cells. The address is checked byte by byte as the burn
    // goes: 16 bytes at 7F8h fill 7F8h to 7FFh, and the ninth, at 800h, ends the run. F800h taken
    // as a signed 16-bit number is -2048, which is refused at the first byte.
    const Case cases[] = {
        {"24 bytes at 0000", twenty_four, RETURNED, "", cells_from(0, counting(24, 0x40))},
        {"lower-case digits", ":0200100012ab31", RETURNED, "", {{0x10, 0x12}, {0x11, 0xAB}}},
        {"text after the checksum is ignored", hex_record(5, {1}) + " ; comment", RETURNED, "", {{5, 1}}},
        {"end record", end_record(), RETURNED, "", {}},
        {"data record of no bytes", ":0000000000", RETURNED, "", {}},
        {"count of 25", ":19000000" + std::string(52, '0'), FATAL,
         "BYTE COUNT > 24. BYTE_CNT = >25<\nBAD BYTE COUNT.\n", {}},
        {"count of 25, cut short", ":19", FATAL, "BYTE COUNT > 24. BYTE_CNT = >25<\nBAD BYTE COUNT.\n", {}},
        // Address and start records write nothing themselves.
        {"type 02", hex_record(0, {0x10, 0x00}, 2), RETURNED, "", {}},
        {"type 03", hex_record(0, {0, 0, 0, 0}, 3), RETURNED, "", {}},
        {"type 04", hex_record(0, {0x00, 0x00}, 4), RETURNED, "", {}},
        {"type 05", hex_record(0, {0, 0, 0, 0}, 5), RETURNED, "", {}},
        {"type 04 of 1 byte", hex_record(0, {0x00}, 4), FATAL, hex_record(0, {0x00}, 4) + "\nBAD JEDEC RECORD.\n", {}},
        {"type 05 of 2 bytes", hex_record(0, {0, 0}, 5), FATAL, hex_record(0, {0, 0}, 5) + "\nBAD JEDEC RECORD.\n", {}},
        {"type 02 with a load address", hex_record(0x10, {0, 0}, 2), FATAL,
         hex_record(0x10, {0, 0}, 2) + "\nBAD JEDEC RECORD.\n", {}},
        {"type 03 with a load address", hex_record(1, {0, 0, 0, 0}, 3), FATAL,
         hex_record(1, {0, 0, 0, 0}, 3) + "\nBAD JEDEC RECORD.\n", {}},
        {"type 06", hex_record(0, {}, 6), FATAL, " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.\n", {}},
        {"type FF", hex_record(0, {}, 0xFF), FATAL, " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.\n", {}},
        {"16 bytes at 07F8 run past the chip", hex_record(0x07F8, counting(16)),
         FATAL, "Current hardware only supports up to 11 address bits.\n", cells_from(0x7F8, counting(8))},
        {"load address F800 is negative", hex_record(0xF800, {1, 2}), FATAL,
         "Current hardware only supports up to 11 address bits.\n", {}},
        {"load address 0800", hex_record(0x0800, {1}), FATAL,
         "Current hardware only supports up to 11 address bits.\n", {}},
        {"a record cut short", four_claimed_two_given, FATAL, four_claimed_two_given + "\nBAD JEDEC RECORD.\n", {}},
        {"no checksum", ":0100050001", FATAL, ":0100050001\nBAD JEDEC RECORD.\n", {}},
        {"wrong checksum", ":0100050001F8", FATAL, ":0100050001F8\nBAD JEDEC RECORD CHECKSUM.\n", {}},
        // All eight bits of the sum count: these bytes sum to 80h.
        {"bytes that sum to 80h", ":010005000179", FATAL, ":010005000179\nBAD JEDEC RECORD CHECKSUM.\n", {}},
        {"end record with a wrong checksum", ":00000001FE", FATAL, ":00000001FE\nBAD JEDEC RECORD CHECKSUM.\n", {}},
        {"end record without checksum", ":00000001", FATAL, ":00000001\nBAD JEDEC RECORD.\n", {}},
        // Its last digit is a digit too: counted as 0, G would make the sum right.
        {"a letter for the checksum's last digit", ":01000000EF1G", FATAL, ":01000000EF1G\nBAD JEDEC RECORD.\n", {}},
        // A record wrong twice is refused for its checksum, which is looked at first.
        {"type 04 of 1 byte with a wrong checksum", ":0100000400FC", FATAL,
         ":0100000400FC\nBAD JEDEC RECORD CHECKSUM.\n", {}},
        // An end record's bytes are no data.
        {"end record with a byte", ":0100050100F9", RETURNED, "", {}},
        {"a blank before the colon", " " + end_record(), FATAL, " :00000001FF\nBAD JEDEC RECORD.\n", {}},
        {"empty line", "", FATAL, "\nBAD JEDEC RECORD.\n", {}},
        {"the colon alone", ":", FATAL, ":\nBAD JEDEC RECORD.\n", {}},
        {"colon and count only", ":03", FATAL, ":03\nBAD JEDEC RECORD.\n", {}},
        // The address field's warning comes from the common checks, before the
        // record is refused whole.
        {"not a digit in the address", ":0100G00000FF", FATAL, WARNING + ":0100G00000FF\nBAD JEDEC RECORD.\n", {}},
        {"not a digit in the data", ":010000000G00", FATAL, ":010000000G00\nBAD JEDEC RECORD.\n", {}},
        {"a blank inside the data", ":02000000 1020D", FATAL, ":02000000 1020D\nBAD JEDEC RECORD.\n", {}},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so that neither cells nor transcript carry over from the row
        // before.
        ProgramRig rig;
        EXPECT_EQ(rig.call([&] { BURN_RECORD(c.record.c_str()); }), c.status) << c.name;
        EXPECT_EQ(rig.keyboard.transcript, c.transcript) << c.name;
        // Comparing the whole map catches a write to a wrong address as well as a missing one.
        EXPECT_EQ(changed_cells(rig.programmer), c.cells) << c.name;
        // Asked of the refused records too: a run that ends early must still have kept the
        // programmer's rules up to that point.
        EXPECT_TRUE(rig.programmer.violations().empty()) << c.name;
    }
}

TEST(BurnRecord, AByteThatDoesNotReadBackEndsTheBurnThereAndKeepsWhatWasWritten) {
    ProgramRig rig;
    rig.programmer.stick_bits(0x12, 0x00, 0x01);  // bit 0 stuck at 1
    // 10h and 11h take their bytes. At 12h the byte 30h reads back as 31h, and the program ends
    // before the fourth byte.
    EXPECT_EQ(rig.call([&] { BURN_RECORD(hex_record(0x10, {0x10, 0x20, 0x30, 0x40}).c_str()); }), FATAL);
    EXPECT_EQ(rig.keyboard.transcript, "TRY AGAIN, BAD EAROM WRITE !!!!!!!!!\n");
    // Nothing is rolled back: the bytes before the bad cell stay in the chip.
    EXPECT_EQ(rig.programmer.cell(0x10), 0x10);
    EXPECT_EQ(rig.programmer.cell(0x11), 0x20);
    EXPECT_EQ(rig.programmer.cell(0x13), 0xFF);  // never reached
}

TEST(VerifyRecord, EachDifferingByteIsReportedAndWaitsForEnter) {
    ProgramRig rig;
    for (int address = 0; address < 8; ++address) rig.programmer.set_cell(address, 0);
    rig.programmer.set_cell(5, 0xFF);
    rig.programmer.set_cell(7, 0x12);
    // One empty line for each of the two differing cells, 5 and 7; each report waits for its own
    // Enter.
    rig.keyboard.line("").line("");
    bool mismatch = false;
    // Taken after the cells are set up, so the comparison below counts only what the verify itself
    // writes, which must be nothing.
    const int pulses_before = rig.programmer.writes_stored();
    EXPECT_EQ(rig.call([&] { VERIFY_RECORD(hex_record(0, std::vector<uint8_t>(8, 0)).c_str(), mismatch); }),
              RETURNED);
    // The flag comes back through the reference argument; a difference does not end the program,
    // and the verify goes on to the next byte.
    EXPECT_TRUE(mismatch);
    // The report is in decimal: the cell's FFh shows as 255, and the 12h in cell 7 as 18.
    const std::string report_5 =
        " MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!\n"
        " Decimal Address = >5<    Data read as >255<    Data should be >0<   \n"
        " ENTER TO CONTINUE............    \n\n";
    const std::string report_7 =
        " MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!\n"
        " Decimal Address = >7<    Data read as >18<    Data should be >0<   \n"
        " ENTER TO CONTINUE............    \n\n";
    EXPECT_EQ(rig.keyboard.transcript, report_5 + report_7);  // each Enter echoes a line end
    // Both Enters were used up, so the verify stopped once for each difference and no more.
    EXPECT_EQ(rig.keyboard.keys_left(), 0u);
    EXPECT_EQ(rig.programmer.writes_stored(), pulses_before);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST(VerifyRecord, AMatchingRecordSaysNothingAndABadOneIsRefusedLikeABurn) {
    ProgramRig rig;
    rig.programmer.set_cell(3, 0xAB);
    // Starts as true, so the matching record has to clear it; a verify that only ever set the flag
    // would fail here.
    bool mismatch = true;
    EXPECT_EQ(rig.call([&] { VERIFY_RECORD(hex_record(3, {0xAB}).c_str(), mismatch); }), RETURNED);
    EXPECT_FALSE(mismatch);
    // An end record has no bytes to compare, so it neither reports a difference nor sets the flag.
    EXPECT_EQ(rig.call([&] { VERIFY_RECORD(end_record().c_str(), mismatch); }), RETURNED);
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(rig.keyboard.transcript, "");
    // The checksum is missing, and the text is the one BURN_RECORD gives for such a record.
    EXPECT_EQ(rig.call([&] { VERIFY_RECORD(":0100030001", mismatch); }), FATAL);
    // The transcript runs on over all three calls on this rig, so this also shows that the first
    // two printed nothing.
    EXPECT_EQ(rig.keyboard.transcript, ":0100030001\nBAD JEDEC RECORD.\n");
}

}  // namespace
