// --set (a patch of a few bytes) and --dry-run (what a write, a fill or a set
// would do) on the simulated programmer and the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hardware/earom_cells.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;

namespace {

// Runs the program in-process against one simulated chip and checks what it says, which cells
// change, how many write pulses it gives and how much virtual time passes. Most dry-run cases go
// in pairs: the dry run must leave the chip as it was, then the same words without the dry-run
// option must do what was announced in about the time announced. Within such a test the rig is
// kept, so each real run sets the chip up for the next case and the order of the table matters.
// The output is cleared before each run whose text is compared exactly.
const std::string COUNTER = "examples/counter.hex";
const std::string PATCHED = "examples/counter-patched.hex";

// Hex is taken in either case and with or without 0x. The neighbours 1EFh and 1F3h lie outside the
// 256 bytes of the counter file, so they must still read FFh, which shows that the patch touched
// nothing beside its three cells.
TEST(PatchAndDryRun, SetWritesTheBytesFromTheAddressOnThatAVerifyThenFinds) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"--write=" + COUNTER}), 0);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--set=1F0=00,3A,ff"}), 0);
    EXPECT_EQ(rig.files.standard_output, "set 3 cells from 0x1F0, every byte read back\n");
    EXPECT_EQ(rig.programmer.cell(0x1EF), 0xFF);
    EXPECT_EQ(rig.programmer.cell(0x1F0), 0x00);
    EXPECT_EQ(rig.programmer.cell(0x1F1), 0x3A);
    EXPECT_EQ(rig.programmer.cell(0x1F2), 0xFF);
    EXPECT_EQ(rig.programmer.cell(0x1F3), 0xFF);

    // Only the cells that differ, with -u; the last cell of the chip is in reach.
    rig.files.standard_output.clear();
    // 1F0h already holds 00 and 1F1h goes from 3A to 3B, so just one pulse may be added to the
    // count.
    const int pulses = rig.programmer.write_pulses();
    EXPECT_EQ(rig.run({"-u", "--set=0x1F0=00,3B"}), 0);
    EXPECT_EQ(rig.files.standard_output, "set 1 cell from 0x1F0, every byte read back; 1 already held its value\n");
    EXPECT_EQ(rig.programmer.write_pulses(), pulses + 1);
    // 7FFh is 2047, the last of the 2048 cells.
    EXPECT_EQ(rig.run({"--set=7FF=12"}), 0);
    EXPECT_EQ(rig.programmer.cell(0x7FF), 0x12);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST(PatchAndDryRun, ADryRunPulsesNoWriteAndCountsWhatTheRealRunThenWrites) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"--write=" + COUNTER}), 0);
    struct Case {
        std::vector<std::string> dry;
        std::string said;
        std::string done;  // the real run's line
    };
    // The times follow from about 5 ms for a read and 16 ms for a write. The first case reads 256
    // cells and writes 3: 1.28 s + 0.05 s, said as 1.3 s. The last finds the fill before it
    // already in place and only reads: 2048 times 5 ms, about 10.2 s.
    const Case cases[] = {
        {{"-n", "-u", "--write=" + PATCHED},
         "would write 3 bytes from " + PATCHED + ", 253 already hold their value; about 1.3 s",
         "wrote 3 bytes from " + PATCHED + ", every byte read back; 253 already held their value"},
        {{"--dry-run", "--write=" + COUNTER}, "would write 256 bytes from " + COUNTER + "; about 4.1 s",
         "wrote 256 bytes from " + COUNTER + ", every byte read back"},
        {{"-n", "-u", "--set=005=26,00"}, "would set 1 cell from 0x005, 1 already holds its value; about 0.0 s",
         "set 1 cell from 0x005, every byte read back; 1 already held its value"},
        {{"-n", "--fill=5A"}, "would fill 2048 cells with 5A; about 32.8 s", "filled 2048 cells with 5A"},
        {{"-n", "-u", "--fill=5A"}, "would write 0 cells with 5A, 2048 already hold it; about 10.2 s",
         "filled 2048 cells with 5A; 0 written, 2048 already held it"},
    };
    for (const Case& c : cases) {
        rig.files.standard_output.clear();
        // Both the cells and the pulse count are kept, because a write that stores the value
        // already there would leave the cells equal and show only in the pulses.
        const auto cells = fakes::chip_of(rig);
        const int pulses = rig.programmer.write_pulses();
        EXPECT_EQ(rig.run(c.dry), 0) << c.said;
        EXPECT_EQ(rig.files.standard_output, c.said + "\n");
        EXPECT_EQ(rig.programmer.write_pulses(), pulses) << c.said;
        EXPECT_EQ(fakes::chip_of(rig), cells) << c.said;

        // The real run: the same count, in about the time said.
        std::vector<std::string> real;
        // The real run takes the same words in the same order, less the dry-run option in either
        // spelling, so that only this option can make the two differ.
        for (const std::string& word : c.dry) {
            if (word != "-n" && word != "--dry-run") real.push_back(word);
        }
        rig.files.standard_output.clear();
        const uint64_t start = rig.clock.now_us();
        EXPECT_EQ(rig.run(real), 0);
        EXPECT_EQ(rig.files.standard_output, c.done + "\n");
        const double seconds = double(rig.clock.now_us() - start) / 1e6;
        // stod reads the number after the last "about " and stops at the space before the "s".
        const double said = std::stod(c.said.substr(c.said.rfind("about ") + 6));
        // The time said is rounded to 0.1 s, which alone can be 0.05 s off; the rest allows 1 %.
        // For 32.8 s the limit is 0.051 + 0.328 = 0.379 s.
        EXPECT_NEAR(seconds, said, 0.051 + said * 0.01) << c.said;
    }
    EXPECT_TRUE(rig.programmer.violations().empty());
}

// With the journal (a chip kept in an image), each cell to be written is read
// first; with -u it is read anyway. The estimate stays within 1 % + 50 ms of
// the real run, and a dry run of --undo says what the undo then does.
TEST(PatchAndDryRun, ADryRunCountsTheJournalsReadsAndSaysWhatAnUndoWouldPutBack) {
    const fakes::TempFolder folder;
    const std::string chip = "--chip=" + (folder.path() / "c.img").string();
    ProgramRig rig;
    // This write is run 1 in the journal. The real runs of the table count on from it, which makes
    // the fill, its third case, run 4.
    ASSERT_EQ(rig.run({chip, "-q", "--write=" + COUNTER}), 0);
    struct Case {
        std::vector<std::string> dry;
        std::string said;
        std::string done;
    };
    // Each journalled cell costs a read more: the fill takes 32.8 s + 10.2 s = 43.0 s, and 256
    // bytes take 4.1 s + 1.3 s = 5.4 s. With -u the cells are read in any case, so a single time
    // is said. The undo cases depend on the runs before them, so a case added or moved changes run
    // numbers and cell counts.
    const Case cases[] = {
        {{"-n", "--write=" + COUNTER}, "would write 256 bytes from " + COUNTER + "; about 5.4 s with the journal, 4.1 s without",
         "wrote 256 bytes from " + COUNTER + ", every byte read back"},
        {{"-n", "-u", "--write=" + PATCHED},
         "would write 3 bytes from " + PATCHED + ", 253 already hold their value; about 1.3 s",
         "wrote 3 bytes from " + PATCHED + ", every byte read back; 253 already held their value"},
        {{"-n", "--fill=5A"}, "would fill 2048 cells with 5A; about 43.0 s with the journal, 32.8 s without",
         "filled 2048 cells with 5A"},
        {{"-n", "--set=7F0=00,01"}, "would set 2 cells from 0x7F0; about 0.0 s with the journal, 0.0 s without",
         "set 2 cells from 0x7F0, every byte read back"},
        {{"-n", "--undo"}, "would put back 2 cells of --set=7F0=00,01 of 2026-12-23 04:27; about 0.0 s",
         "undid --set=7F0=00,01 of 2026-12-23 04:27: put back 2 cells, every byte read back"},
        // Run 4, the fill, by its number: a second --undo would undo the first.
        // (counter-patched.hex holds 5A in one cell.)
        {{"-n", "--undo=4"}, "would put back 2047 cells of --fill=5A of 2026-12-23 04:27; about 43.0 s",
         "undid --fill=5A of 2026-12-23 04:27: put back 2047 cells, every byte read back; 1 already held it"},
    };
    for (const Case& c : cases) {
        rig.files.standard_output.clear();
        const auto cells = fakes::chip_of(rig);
        // The journal is reached as the first entry of its folder, which holds for one journal
        // file there; with several, the order of entries is not fixed. Its text is kept because a
        // dry run must not add a run to it, or the numbers that --undo takes would shift.
        const std::string journal_before = fakes::read_file(rig.journal_folder + "/" +
                                                            std::filesystem::directory_iterator(rig.journal_folder)->path().filename().string());
        const int pulses = rig.programmer.write_pulses();
        // The chip image must be named on each run, since it is what brings the journal in.
        std::vector<std::string> dry = {chip, "-q"};
        dry.insert(dry.end(), c.dry.begin(), c.dry.end());
        EXPECT_EQ(rig.run(dry), 0) << c.said;
        EXPECT_EQ(rig.files.standard_output, c.said + "\n");
        EXPECT_EQ(rig.programmer.write_pulses(), pulses) << c.said;
        EXPECT_EQ(fakes::chip_of(rig), cells) << c.said;
        EXPECT_EQ(fakes::read_file(rig.journal_folder + "/" +
                                   std::filesystem::directory_iterator(rig.journal_folder)->path().filename().string()),
                  journal_before)
            << c.said;

        std::vector<std::string> real;
        for (const std::string& word : dry) {
            // Only the short spelling is dropped, as these cases use no other.
            if (word != "-n") real.push_back(word);
        }
        rig.files.standard_output.clear();
        const uint64_t start = rig.clock.now_us();
        EXPECT_EQ(rig.run(real), 0) << rig.files.standard_error;
        EXPECT_EQ(rig.files.standard_output, c.done + "\n");
        const double seconds = double(rig.clock.now_us() - start) / 1e6;
        // Where two times are said, this takes the first, the one with the journal, which is right
        // because the real run keeps one.
        const double said = std::stod(c.said.substr(c.said.rfind("about ") + 6));
        EXPECT_NEAR(seconds, said, 0.051 + said * 0.01) << c.said;
    }
    EXPECT_TRUE(rig.programmer.violations().empty());
}

// A count of 1 takes the singular, and a -u run that changes nothing says so.
TEST(PatchAndDryRun, EveryCountSaysItsNumber) {
    const fakes::TempFolder folder;
    // The counter file holds 26h and 2Dh at addresses 5 and 6, so the first two files match the
    // chip and the third differs in one byte.
    const std::string one = folder.write("one.hex", fakes::hex_record(5, {0x26}) + "\n" + fakes::end_record() + "\n");
    const std::string two = folder.write("two.hex", fakes::hex_record(5, {0x26, 0x2D}) + "\n" + fakes::end_record() + "\n");
    const std::string off = folder.write("off.hex", fakes::hex_record(5, {0x27}) + "\n" + fakes::end_record() + "\n");
    // In the failing verify the chip's 26h (0010 0110) meets the file's 27h (0010 0111): one bit
    // reads 0 where the file has 1, and the status is 3. The last case reads 2048 cells and would
    // write 2047, about 10.2 s + 32.8 s, because one cell already holds 03.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string said;
    } cases[] = {
        {{"-n", "-w", one}, 0, "would write 1 byte from " + one + "; about 0.0 s"},
        {{"-n", "-u", "-w", one}, 0, "would write 0 bytes from " + one + ", 1 already holds its value; about 0.0 s"},
        {{"-n", "-u", "-w", off}, 0, "would write 1 byte from " + off + ", 0 already hold their value; about 0.0 s"},
        {{"-u", "-w", one}, 0, "the 1 byte already held its value; nothing written"},
        {{"-u", "-w", two}, 0, "all 2 bytes already held their value; nothing written"},
        {{"-v", one}, 0, "the 1 byte matches"},
        {{"-v", two}, 0, "all 2 bytes match"},
        {{"-v", off}, 3, "1 of 1 byte differs\nbits: 0 read 1 where the file has 0, 1 reads 0 where the file has 1"},
        {{"-n", "--set=005=26"}, 0, "would set 1 cell from 0x005; about 0.0 s"},
        {{"-u", "--set=005=26"}, 0, "the 1 cell already held its value; nothing written"},
        {{"-u", "--set=005=26,2D"}, 0, "all 2 cells already held their value; nothing written"},
        {{"-n", "-u", "--fill=03"}, 0, "would write 2047 cells with 03, 1 already holds it; about 43.0 s"},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps the rows independent, so here their order does not matter.
        ProgramRig rig;
        ASSERT_EQ(rig.run({"-q", "-w", COUNTER}), 0);
        rig.files.standard_output.clear();
        const int pulses = rig.programmer.write_pulses();
        EXPECT_EQ(rig.run(c.words), c.status) << c.said;
        const std::string out = rig.files.standard_output;
        // The sizes are unsigned, so a shorter output has to stop the test here or the subtraction
        // below would wrap. Only the end of the output is compared; lines before it are left open.
        ASSERT_GE(out.size(), c.said.size() + 1) << out;
        EXPECT_EQ(out.substr(out.size() - c.said.size() - 1), c.said + "\n") << out;
        // The words alone do not prove it, so a run that claims to have written nothing must also
        // have added no pulse.
        if (c.said.find("nothing written") != std::string::npos) EXPECT_EQ(rig.programmer.write_pulses(), pulses);
    }

    // The blank check's one cell, and a patch of one.
    ProgramRig rig;
    // This rig starts blank, so the patch leaves exactly one cell for the blank check to find.
    ASSERT_EQ(rig.run({"--set=005=26"}), 0);
    EXPECT_EQ(rig.files.standard_output, "set 1 cell from 0x005, every byte read back\n");
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-q", "-b"}), 3);
    EXPECT_EQ(rig.files.standard_output, "not blank: 1 cell differs from FF, at 0x005\n");
}

TEST(PatchAndDryRun, WithoutOnlyChangedADryRunNeverTouchesThePort) {
    ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"-n", "--write=" + COUNTER}), 0);
    // Without -u the count comes from the file alone, so an empty trace is what shows that the dry
    // run would also work with no programmer attached.
    EXPECT_TRUE(rig.port.trace.empty());
    // A bad file is its fault line and status 1, as for the write itself.
    const fakes::TempFolder folder;
    // The record's own checksum is right: 01 + 41 = 42h, and 42h + BEh = 100h. What the file lacks
    // is an end record.
    const std::string bad = folder.write("bad.hex", ":0100000041BE\r\n");
    EXPECT_EQ(rig.run({"-n", "--write=" + bad}), 1);
    EXPECT_NE(rig.files.standard_error.find(bad + ":1: "), std::string::npos) << rig.files.standard_error;
    EXPECT_TRUE(rig.port.trace.empty());
}

// The floors that a dry run's estimate stands on are what the cell routines
// cost on the virtual clock with the simulated chip's write cycle.
TEST(PatchAndDryRun, TheCellFloorsAreTheCellRoutinesTimes) {
    ProgramRig rig;
    uint64_t start = rig.clock.now_us();
    rig.call([] { READ_EAROM(0x123); });
    EXPECT_NEAR(double(rig.clock.now_us() - start), double(READ_EAROM_FLOOR_US), 100.0);
    // The clock is read again so that the write's time does not include the read before it. Both
    // routines go through rig.call, which runs them on the simulated port and clock.
    start = rig.clock.now_us();
    rig.call([] { WRITE_EAROM(0x123, 0x5A); });
    EXPECT_NEAR(double(rig.clock.now_us() - start), double(WRITE_EAROM_FLOOR_US), 100.0);
}

}  // namespace
