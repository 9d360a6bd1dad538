// The journal on the simulated programmer and the virtual clock: the old
// cells journaled and flushed before the first write pulse, --undo and
// --history, a run cut short named at the next start, a journal that cannot
// be kept or is damaged, the lock, the last 100 runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch/journal_file.h"
#include "batch/journal_history.h"
#include "batch/journal_record.h"
#include "batch/operation_table.h"
#include "hardware/earom_cells.h"
#include "image/checksums.h"
#include "image/sha1_text.h"
#include "platform/files/final_path.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using batch::journal::RunEnd;
using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// A relative path, so the tests find the image only when they run from the folder that holds
// examples/. The history shows the argument as it was typed, which is why this same string is part
// of an expected line below.
const std::string COUNTER = "examples/counter.hex";

// A chip image's name in a folder of its own (the rig keeps the cells in
// memory: the name only names the programmer and its journal).
struct Chip {
    // The order of these members matters: members are initialised as declared, path is made from
    // folder and option from path. Moving folder below them would read it before it exists.
    TempFolder folder;
    std::string path = (folder.path() / "c.img").string();
    std::string option = "--chip=" + path;
};

// Builds the name from platform::final_path of the chip's path, which is also what the run's
// record keeps as its programmer. With the plain chip.path a test could look for another file
// wherever the two spellings differ.
std::string journal_path(const ProgramRig& rig, const Chip& chip) {
    return rig.journal_folder + "/" +
           batch::journal_file_name(batch::ProgrammerKind::chip_image, platform::final_path(chip.path));
}

// A damaged journal fails the test here but does not stop it: the caller gets an empty Journal.
// Callers that index runs therefore mostly assert its size first, or the test would read past the
// end of an empty vector.
batch::journal::Journal journal_of(const ProgramRig& rig, const Chip& chip) {
    const auto reading = batch::journal::read_journal(fakes::read_file(journal_path(rig, chip)));
    EXPECT_TRUE(reading.journal) << "damaged at " << reading.damaged_record;
    return reading.journal ? *reading.journal : batch::journal::Journal{};
}

// The rig gathers output over its runs, so a test clears it just before a run whose text it
// compares whole. The port's trace is not touched; clear_records is for that.
void clear_output(ProgramRig& rig) {
    rig.files.standard_output.clear();
    rig.files.standard_error.clear();
}

// The chip as a burn of counter.hex leaves a new one.
std::array<uint8_t, 2048> burned_counter() {
    // A rig of its own with no --chip, so the result owes nothing to the journal or to the chip
    // under test.
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-q", "-w", COUNTER}), 0);
    return fakes::chip_of(rig);
}

// One journal a programmer, its name made of the programmer's: a path's
// slashes as dashes, letters, digits and ". _ +" as they are, every other
// byte (a dash too, so that no two paths meet) as %XX; a very long one cut,
// the SHA-1 of the whole name after it.
TEST(Journal, ItsFileIsNamedAfterTheProgrammer) {
    using batch::ProgrammerKind;
    // The cut name is as long as the longest one kept whole: 159 letters, the tilde and the 40
    // digits of a SHA-1 make 200, and the last case, 200 letters, is left uncut. The hash is of
    // the 250 letters without the leading slash.
    const std::string long_path = "/" + std::string(250, 'a');
    // The odd characters sit right beside the ranges kept as they are: ` and { around a to z, @
    // and [ around A to Z, : after 9. A range test wrong by one lets one of them through. The
    // bytes C3 and A9 have their top bit set, so they also catch a char printed as a negative
    // number.
    const struct {
        ProgrammerKind kind;
        std::string programmer;
        std::string name;
    } cases[] = {
        {ProgrammerKind::device, "/dev/parport0", "device-dev-parport0.journal"},
        {ProgrammerKind::io_base, "0x378", "io-0x378.journal"},
        {ProgrammerKind::chip_image, "/home/me/c.img", "chip-home-me-c.img.journal"},
        {ProgrammerKind::chip_image, "/azAZ09._+", "chip-azAZ09._+.journal"},
        {ProgrammerKind::chip_image, "/`{@[:,-", "chip-%60%7B%40%5B%3A%2C%2D.journal"},
        {ProgrammerKind::chip_image, "/my chips/%\xC3\xA9", "chip-my%20chips-%25%C3%A9.journal"},
        {ProgrammerKind::chip_image, long_path,
         "chip-" + std::string(159, 'a') + "~" + image::sha1_text(std::string(250, 'a')) + ".journal"},
        {ProgrammerKind::chip_image, "/" + std::string(200, 'a'), "chip-" + std::string(200, 'a') + ".journal"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batch::journal_file_name(c.kind, c.programmer), c.name) << c.programmer;
    }
}

TEST(Journal, AFillByMistakeThenUndoLeavesTheChipAsTheBurnLeftIt) {
    const Chip chip;
    ProgramRig rig;
    const TempFolder logs;
    const std::string log = (logs.path() / "run.jsonl").string();
    ASSERT_EQ(rig.run({chip.option, "-q", "-w", COUNTER}), 0);
    const auto burned = fakes::chip_of(rig);
    EXPECT_EQ(burned, burned_counter());
    // The fill journals 2048 cells, those that hold 00 already among them. That is why the undo
    // below can count 5 cells as already right: 2048 - 5 = 2043 put back.
    ASSERT_EQ(rig.run({chip.option, "-q", "--fill=00"}), 0);
    clear_output(rig);
    // With no number --undo takes the latest run, here the fill and not the burn before it. The
    // log is asked for in this run alone, so the file holds one line and can be parsed as one JSON
    // value.
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo", "--log=" + log}), 0) << rig.files.standard_error;
    EXPECT_EQ(fakes::chip_of(rig), burned);
    // counter.hex holds 00 in 5 of its 256 cells; the other 1792 held FF.
    EXPECT_EQ(rig.files.standard_output,
              "undid --fill=00 of 2026-12-23 04:26: put back 2043 cells, every byte read back; 5 already held it\n");
    EXPECT_EQ(rig.files.standard_error, "");

    // The log's line for the undo.
    const nlohmann::json line = nlohmann::json::parse(fakes::read_file(log));
    EXPECT_EQ(line["operation"], "undo");
    EXPECT_EQ(line["cells_written"], 2043);
    EXPECT_EQ(line["cells_differing"], 0);
    EXPECT_EQ(line["result"], "good");
    // The chip after the undo, as the log names it after any write.
    EXPECT_EQ(line["chip_sha1"], image::sha1_text({reinterpret_cast<const char*>(burned.data()), burned.size()}));

    clear_output(rig);
    // The undo above named the same fill as 04:26 with no offset set. An hour of offset makes it
    // 05:26 in the list, so the record keeps UTC and the offset is added when the time is shown.
    rig.clock.utc_offset_seconds_ = 3600;  // the history in local time
    EXPECT_EQ(rig.run({chip.option, "--history"}), 0);
    // The newest run comes first. The burn was typed as -w and is listed as --write, and the fill
    // is marked undone because run 3 put its cells back in full.
    EXPECT_EQ(rig.files.standard_output,
              "3  2026-12-23 05:27  --undo (of run 2)  2043 cells  complete\n"
              "2  2026-12-23 05:26  --fill=00  2048 cells  complete  undone\n"
              "1  2026-12-23 05:26  --write=" + COUNTER + "  256 cells  complete\n");
}

TEST(Journal, TheRecordIsOnTheDiskBeforeTheFirstWritePulseAndCompleteAfterTheLastReadBack) {
    const Chip chip;
    ProgramRig rig;
    // One cell is preset so that the record must show a value read from the chip: 5A for address
    // 10 and FF for the two blank cells after it. On a blank chip a journal that merely assumed FF
    // would pass.
    fakes::set_image_cell(chip.path, 0x10, 0x5A);
    const TempFolder folder;
    const std::string bytes = fakes::hex_record(0x10, {1, 2, 3}) + "\n" + fakes::end_record() + "\n";
    const std::string file = folder.write("a.hex", bytes);
    // Shows that the hook below got as far as its checks. Without it a run that gave no write
    // pulse would pass, because the expectations inside the hook would not be reached.
    bool looked = false;
    int flushes_before_pulse = 0;
    // The hook runs at each port access and does its work once, at the first access that finds a
    // write pulse counted. The journal is then read from the disk while the run is still under
    // way.
    rig.port.at_each_access = [&] {
        if (looked || rig.programmer.write_pulses() == 0) return;
        // Set before the assertions: a failed ASSERT leaves just this lambda, and the flag keeps
        // the next access from repeating the failure.
        looked = true;
        flushes_before_pulse = rig.files.flushes;
        const batch::journal::Journal journal = journal_of(rig, chip);
        ASSERT_EQ(journal.runs.size(), 1u);
        // The record is there with no mark after it, which reads as cut short with 0 cells
        // written. That is what the next start would find if the run died at this moment.
        EXPECT_EQ(journal.runs[0].end, RunEnd::cut_short);
        EXPECT_EQ(journal.runs[0].cells_written, 0);
    };
    // The flushes are compared as a difference, so those counted before the run do not help it to
    // reach the two it needs.
    const int flushes_at_start = rig.files.flushes;
    ASSERT_EQ(rig.run({chip.option, "-q", "-w", file, "--label=cab3"}), 0) << rig.files.standard_error;
    EXPECT_TRUE(looked);
    // The folder's journal made (its rename flushes the folder), then the record.
    EXPECT_GE(flushes_before_pulse - flushes_at_start, 2);

    const batch::journal::Journal journal = journal_of(rig, chip);
    ASSERT_EQ(journal.runs.size(), 1u);
    const batch::journal::RunRecord& run = journal.runs[0].record;
    EXPECT_EQ(journal.runs[0].end, RunEnd::complete);
    EXPECT_EQ(run.number, 1);
    EXPECT_EQ(run.utc_seconds, rig.clock.utc_seconds_);
    EXPECT_EQ(run.program, "earom-sim");
    EXPECT_EQ(run.programmer, platform::final_path(chip.path));
    EXPECT_EQ(run.operation, "write");
    EXPECT_EQ(run.file, file);
    EXPECT_EQ(run.file_sha1, image::sha1_text(bytes));
    EXPECT_EQ(run.label, "cab3");
    EXPECT_FALSE(run.undoes);
    // A cell is its address, the old value and the value written, in rising order of address. The
    // undo depends on the old values, and the reader refuses cells that are out of order.
    EXPECT_EQ(run.cells, (std::vector<batch::journal::Cell>{{0x10, 0x5A, 1}, {0x11, 0xFF, 2}, {0x12, 0xFF, 3}}));
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST(Journal, ItCostsOneReadACellToBeWrittenAndNothingMoreWithOnlyChanged) {
    const Chip chip;
    const Chip other;
    ProgramRig with;
    ProgramRig without;
    // Times a run on the virtual clock, so the figure depends on what the run does and not on the
    // speed of the machine. A failed run shows its error text, since its time would mean nothing.
    const auto time_of = [](ProgramRig& rig, const std::vector<std::string>& words) {
        const uint64_t start = rig.clock.now_us();
        EXPECT_EQ(rig.run(words), 0) << rig.files.standard_error;
        return rig.clock.now_us() - start;
    };
    const uint64_t journaled = time_of(with, {chip.option, "-q", "-w", COUNTER});
    const uint64_t plain = time_of(without, {other.option, "--no-journal", "-q", "-w", COUNTER});
    // counter.hex writes 256 cells, so the journal may add 256 reads at the floor time, give or
    // take 1 per cent. The times are unsigned: a journaled run that was the faster would wrap to a
    // huge number and fail as well.
    EXPECT_NEAR(double(journaled - plain), 256.0 * READ_EAROM_FLOOR_US, 256.0 * READ_EAROM_FLOOR_US * 0.01);
    EXPECT_EQ(fakes::chip_of(with), fakes::chip_of(without));

    // With -u the journal's reads are the ones -u makes anyway.
    with.clear_records();
    without.clear_records();
    const uint64_t journaled_u = time_of(with, {chip.option, "-q", "-u", "--write=" + std::string("examples/counter-patched.hex")});
    const uint64_t plain_u = time_of(without, {other.option, "-q", "-u", "--no-journal", "--write=examples/counter-patched.hex"});
    // The same number of port accesses proves that no cell was read a second time for the journal.
    // The times may still differ by up to 1000 microseconds.
    EXPECT_EQ(with.port.trace.size(), without.port.trace.size());
    EXPECT_NEAR(double(journaled_u), double(plain_u), 1000.0);
}

TEST(Journal, NoJournalAndTheMenuWriteExactlyAsWithoutOne) {
    const struct {
        std::vector<std::string> journal_free;  // after --chip
        std::vector<std::string> words;         // the same run on a new chip, never journaled
        std::vector<std::string> lines;         // typed
    } cases[] = {
        {{"--no-journal", "-q", "--fill=5A"}, {"-q", "--fill=5A"}, {}},
        {{"--no-journal", "-q", "-w", COUNTER}, {"-q", "-w", COUNTER}, {}},
        {{"--no-journal", "-q", "-u", "--set=10=00"}, {"-q", "-u", "--set=10=00"}, {}},
        {{}, {}, {"D", "5A", "Q"}},      // the menu's fill
        {{COUNTER}, {COUNTER}, {}},      // the burn of FILE
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, and the menu's case has no words, hence the
        // choice.
        SCOPED_TRACE(c.words.empty() ? "the menu" : c.words.back());
        const Chip chip;
        std::vector<std::string> journal_free_words = {chip.option};
        journal_free_words.insert(journal_free_words.end(), c.journal_free.begin(), c.journal_free.end());
        ProgramRig journal_free;
        ProgramRig plain;
        // The lines are typed ahead on both rigs, because the menu reads them during run() and
        // nothing can be typed once it has begun.
        for (const std::string& typed : c.lines) {
            journal_free.keyboard.line(typed);
            plain.keyboard.line(typed);
        }
        journal_free.run(journal_free_words);
        plain.run(c.words);
        // The writes to both port addresses are compared, not just the cells at the end: a stray
        // read for the journal would drive the port as well and show up here while leaving the
        // chip the same.
        EXPECT_EQ(journal_free.writes_to(0x378), plain.writes_to(0x378));
        EXPECT_EQ(journal_free.writes_to(0x37A), plain.writes_to(0x37A));
        EXPECT_EQ(fakes::chip_of(journal_free), fakes::chip_of(plain));
        // Not even the folder may be made by a run that keeps no journal.
        EXPECT_FALSE(std::filesystem::exists(journal_free.journal_folder));
    }
}

TEST(Journal, CellsChangedSinceTheRunAreNamedAndLeftAsTheyAreUnlessForced) {
    const Chip chip;
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "-w", COUNTER}), 0);
    const auto burned = fakes::chip_of(rig);
    ASSERT_EQ(rig.run({chip.option, "-q", "-f", "00"}), 0);
    // Cell 1A3 is outside the burn, so its old value is FF, and the fill wrote 00. With 12 in it
    // the cell matches neither, and the undo cannot know that FF is still wanted.
    fakes::set_image_cell(chip.path, 0x1A3, 0x12);  // another program's write meanwhile
    clear_output(rig);
    // Status 3, not 0, tells a script that the chip is not wholly as it was. The counts cover the
    // fill's 2048 cells: 2042 put back, 5 already right and 1 left.
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo"}), 3);
    EXPECT_EQ(rig.files.standard_output,
              "1A3 holds 12, neither the old FF nor the written 00; left as it is (--force puts back FF)\n"
              "undid --fill=00 of 2026-12-23 04:26: put back 2042 cells, every byte read back; 5 already held it; "
              "1 left as it is\n");
    EXPECT_EQ(rig.programmer.cell(0x1A3), 0x12);
    // The undo that left a cell is finished by the next, forced.
    clear_output(rig);
    // This --undo takes the fill again and not the undo just made, because that one left a cell
    // and so did not finish the fill's undoing. It finds 2047 cells already right and writes one.
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo", "--force"}), 0);
    EXPECT_EQ(rig.files.standard_output,
              "1A3 holds 12, neither the old FF nor the written 00; put back FF (--force)\n"
              "undid --fill=00 of 2026-12-23 04:26: put back 1 cell, every byte read back; 2047 already held it\n");
    EXPECT_EQ(fakes::chip_of(rig), burned);
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "--history"}), 0);
    // The line is searched for, not compared as whole output, so the time at which each undo ran
    // does not matter. The fill counts as undone once the second undo has dealt with the cell the
    // first one left.
    EXPECT_NE(rig.files.standard_output.find("2  2026-12-23 04:26  --fill=00  2048 cells  complete  undone\n"),
              std::string::npos)
        << rig.files.standard_output;
    EXPECT_NE(rig.files.standard_output.find("--undo (of run 2)  2042 cells  complete, 1 left as it was\n"),
              std::string::npos)
        << rig.files.standard_output;
}

TEST(Journal, AnUndoIsUndoneByTheNextAndARunChosenByItsNumber) {
    const Chip chip;
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=01,02"}), 0);
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=20=03"}), 0);
    const auto both = fakes::chip_of(rig);
    // Takes run 2, the --set=20. It puts back the one cell in full, so the next plain --undo turns
    // to this undo itself. An undo that had left a cell would instead be carried on by the next,
    // as in the test above.
    ASSERT_EQ(rig.run({chip.option, "-q", "--undo"}), 0);
    EXPECT_EQ(rig.programmer.cell(0x20), 0xFF);
    ASSERT_EQ(rig.run({chip.option, "-q", "--undo"}), 0);  // the undo undone
    EXPECT_EQ(fakes::chip_of(rig), both);
    clear_output(rig);
    const TempFolder logs;
    const std::string log = (logs.path() / "run.jsonl").string();
    // Reaches past three later runs by number. Cells 10 and 11 go back to FF and cell 20 keeps 03,
    // since an undo writes only the addresses in the record of the run it undoes.
    ASSERT_EQ(rig.run({chip.option, "-q", "--undo=1", "--log=" + log}), 0);
    // The address typed as 10 is shown as 010: the journal keeps the argument with the address in
    // three digits.
    EXPECT_EQ(rig.files.standard_output,
              "undid --set=010=01,02 of 2026-12-23 04:26: put back 2 cells, every byte read back\n");
    EXPECT_EQ(rig.programmer.cell(0x10), 0xFF);
    EXPECT_EQ(rig.programmer.cell(0x20), 0x03);
    // The log's chip_sha1: the cells the undo did not reach read after it.
    const auto after = fakes::chip_of(rig);
    EXPECT_EQ(nlohmann::json::parse(fakes::read_file(log))["chip_sha1"],
              image::sha1_text({reinterpret_cast<const char*>(after.data()), after.size()}));
}

TEST(Journal, NothingToUndoIsOneLineAndStatus1WithoutTouchingThePort) {
    const Chip chip;
    const struct {
        std::vector<std::string> before;  // runs first
        std::vector<std::string> undo;
        std::string line;
    } cases[] = {
        {{}, {chip.option, "--undo"}, "earom-sim: no run to undo on " + chip.path + "\n"},
        {{}, {"--undo"}, "earom-sim: no run to undo on a new chip\n"},
        {{chip.option, "--set=10=00"}, {chip.option, "--undo=2"},
         "earom-sim: no run 2 in the journal of " + chip.path + " (earom-sim --history lists them)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramRig rig;
        if (!c.before.empty()) {
            ASSERT_EQ(rig.run(c.before), 0);
        }
        // The run made first has used the port. Its trace is dropped so that an empty one below
        // speaks of the refused undo alone.
        rig.clear_records();
        clear_output(rig);
        EXPECT_EQ(rig.run(c.undo), 1);
        EXPECT_EQ(rig.files.standard_error, c.line);
        EXPECT_TRUE(rig.port.trace.empty());
    }
    // A run that was undone in full is refused when named again, with a message of its own, and
    // not treated as an undo with nothing to write.
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=00"}), 0);
    ASSERT_EQ(rig.run({chip.option, "-q", "--undo"}), 0);
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "--undo=1"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: run 1 on " + chip.path + " is undone already\n");
}

// The journal of two runs, each line changed in a way its CRC-32 or its
// fields catch.
TEST(Journal, ADamagedJournalIsRefusedWholeAndNothingIsWritten) {
    const Chip made;
    ProgramRig maker;
    ASSERT_EQ(maker.run({made.option, "-q", "--set=10=01"}), 0);
    ASSERT_EQ(maker.run({made.option, "-q", "--set=11=02"}), 0);
    const std::string good = fakes::read_file(journal_path(maker, made));
    std::vector<std::string> lines;
    std::istringstream text(good);
    // getline drops the line end, so it is put back: the parts must join to exactly the bytes of
    // the file, or an untouched line would differ too.
    for (std::string line; std::getline(text, line);) lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 6u);  // each run: its record, a written mark, complete
    const auto joined = [](const std::vector<std::string>& parts) {
        std::string all;
        for (const std::string& part : parts) all += part;
        return all;
    };
    std::string flipped = good;
    // Skips the three lines of run 1 and goes 40 bytes into the fourth. The record's text begins
    // at byte 29 of its line, so the changed bit lies in the bytes the CRC-32 covers and not in
    // the CRC-32 itself.
    flipped[lines[0].size() + lines[1].size() + lines[2].size() + 40] ^= 0x01;
    std::vector<std::string> swapped = lines;
    // Every line still passes its CRC-32; the order alone is wrong. The fifth, complete, is
    // accepted, and the sixth is refused because a written mark may not follow it.
    std::swap(swapped[4], swapped[5]);
    std::vector<std::string> cut = lines;
    // The line end is put back after the cut. Without it the piece would run into the next line; a
    // piece with no line end at the end of the file is not damage but an unfinished tail.
    cut[1] = cut[1].substr(0, 20) + "\n";
    std::vector<std::string> mark_first = {lines[1], lines[0]};
    const struct {
        std::string name;
        std::string bytes;
        int record;
    } cases[] = {
        {"a byte flipped in run 2's record", flipped, 4},
        {"run 2's marks swapped", joined(swapped), 6},
        {"a line cut short, then another", joined(cut), 2},
        {"a mark before any run", joined(mark_first), 1},
        {"run 1 twice", lines[0] + lines[0], 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Chip chip;
        ProgramRig rig;
        // The test writes the journal itself before any run has made the folder, so it has to make
        // the folder too.
        std::filesystem::create_directories(rig.journal_folder);
        const std::string path = journal_path(rig, chip);
        std::ofstream(path, std::ios::binary) << c.bytes;
        const auto chip_before = fakes::chip_of(rig);
        const std::string record = path + ": record " + std::to_string(c.record) + " is damaged; ";
        // One rig goes through all four commands in turn, so the count of write pulses below must
        // stay at 0 over the whole series. Each refusal names the same record and then says what
        // was not done.
        for (const auto& [words, spared] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{chip.option, "--undo"}, "nothing undone"},
                 {{chip.option, "--undo", "-n"}, "nothing undone"},
                 {{chip.option, "--fill=00"},
                  "nothing was written (move the journal away to begin a new one, or give --no-journal)"},
                 {{chip.option, "--history"}, "nothing listed"}}) {
            clear_output(rig);
            EXPECT_EQ(rig.run(words), 1) << words[1];
            EXPECT_EQ(rig.files.standard_error, record + spared + "\n");
            EXPECT_EQ(rig.programmer.write_pulses(), 0);
        }
        EXPECT_EQ(fakes::chip_of(rig), chip_before);
        // The refused runs leave the damaged file byte for byte, so that it can still be moved
        // away and looked into. Nothing is repaired or cut off in passing.
        EXPECT_EQ(fakes::read_file(path), c.bytes);
        // The start of a run says nothing of a journal it cannot read.
        clear_output(rig);
        EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 0);
        EXPECT_EQ(rig.files.standard_error, "");
    }
}

TEST(Journal, AJournalThatCannotBeKeptIsAFaultBeforeAnyCellIsWritten) {
    const TempFolder files;
    // A regular file in the place of a folder gives a real fault from the system, not one the rig
    // is told to report.
    const std::string not_a_folder = files.write("plain", "x");
    // The error numbers are those the rig's file calls are to fail with, and reason is the
    // system's text for them. A write_room of -1 sets no limit; another value is the number of
    // bytes that still fit, and 100 is too few for the record of a fill of 2048 cells.
    const struct {
        std::string name;
        std::string folder;  // empty: the rig's own
        int make_folders_error, lock_error;
        int64_t write_room;
        std::string shown_folder, reason;
        int rename_error = 0;
    } cases[] = {
        {"under a regular file", not_a_folder + "/earom", 0, 0, -1, not_a_folder + "/earom", "Not a directory"},
        {"a folder that may not be made", "", EACCES, 0, -1, "", "Permission denied"},
        {"no XDG_STATE_HOME nor HOME", "-", 0, 0, -1, "$XDG_STATE_HOME/earom", "neither XDG_STATE_HOME nor HOME is set"},
        {"a lock refused", "", 0, ENOLCK, -1, "", "No locks available"},
        {"a full disk as the record is written", "", 0, 0, 100, "", "No space left on device"},
        {"a new journal that cannot be named", "", 0, 0, -1, "", "Input/output error", EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Chip chip;
        ProgramRig rig;
        // A dash stands for a journal folder that is not known at all. The rig's folder is then
        // empty, so the message has to show a text of its own, given in shown_folder.
        if (c.folder == "-") {
            rig.journal_folder.clear();
        } else if (!c.folder.empty()) {
            rig.journal_folder = c.folder;
        }
        rig.files.make_folders_error = c.make_folders_error;
        rig.files.lock_error = c.lock_error;
        rig.files.write_room = c.write_room;
        rig.files.rename_error = c.rename_error;
        const std::string shown = c.shown_folder.empty() ? rig.journal_folder : c.shown_folder;
        EXPECT_EQ(rig.run({chip.option, "-q", "--fill=00"}), 1);
        EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot keep the journal in " + shown + ": " + c.reason +
                                                "; give --no-journal to write without one\n");
        EXPECT_EQ(rig.programmer.write_pulses(), 0);
        EXPECT_EQ(fakes::changed_cells(rig.programmer), (std::map<int, int>{}));
        // No temporary file is left beside the journal.
        if (std::filesystem::is_directory(rig.journal_folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(rig.journal_folder)) {
                EXPECT_EQ(entry.path().string(), journal_path(rig, chip));
            }
        }
        // The same rig writes again with its file faults lifted. In the first and third cases the
        // folder is still of no use, which shows that --no-journal does without one.
        rig.files.make_folders_error = rig.files.lock_error = rig.files.rename_error = 0;
        rig.files.write_room = -1;
        EXPECT_EQ(rig.run({chip.option, "--no-journal", "-q", "--set=10=00"}), 0);
    }
}

// A journal past the largest any run leaves is no journal of ours.
TEST(Journal, AJournalLargerThanAnyIsAFaultBeforeAnyCellIsWritten) {
    const Chip chip;
    ProgramRig rig;
    std::filesystem::create_directories(rig.journal_folder);
    const std::string path = journal_path(rig, chip);
    std::ofstream(path, std::ios::binary) << "";
    // resize_file needs a file that exists, hence the empty one made just before. It sets the
    // length to one byte past the limit without the test having to write that many bytes.
    std::filesystem::resize_file(path, batch::LARGEST_JOURNAL + 1);
    EXPECT_EQ(rig.run({chip.option, "-q", "--fill=00"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot keep the journal in " + rig.journal_folder + ": " + path +
                                            ": larger than any journal; give --no-journal to write without one\n");
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

// A new journal's name that another run made first (the rename finds it
// there) serves as well.
TEST(Journal, ANewJournalThatAnotherRunNamedFirstServes) {
    const Chip chip;
    ProgramRig rig;
    // EEXIST at the rename is no failure, unlike the EIO in the table above: the run must journal
    // under the final name and take its temporary file away.
    rig.files.rename_error = EEXIST;
    EXPECT_EQ(rig.run({chip.option, "-q", "--set=10=01"}), 0) << rig.files.standard_error;
    EXPECT_EQ(journal_of(rig, chip).runs.size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(rig.journal_folder)) {
        EXPECT_EQ(entry.path().string(), journal_path(rig, chip));
    }
}

TEST(Journal, APieceOfARecordThatAFullDiskLeftIsDroppedByTheNextWriter) {
    const Chip chip;
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=01"}), 0);
    const std::string whole = fakes::read_file(journal_path(rig, chip));
    // Room for the first 50 bytes of the record and no more. The append fails with that piece left
    // in the file, so the run ends before its cell is written.
    rig.files.write_room = 50;
    EXPECT_EQ(rig.run({chip.option, "-q", "--set=11=02"}), 1);
    EXPECT_EQ(rig.programmer.cell(0x11), 0xFF);
    EXPECT_EQ(fakes::read_file(journal_path(rig, chip)).size(), whole.size() + 50);
    EXPECT_TRUE(journal_of(rig, chip).unfinished_tail);
    // The run it began wrote nothing: --undo takes the run before.
    rig.files.write_room = -1;
    clear_output(rig);
    // Status 3 because cell 10 is no longer blank. The start says nothing of a run cut short, as a
    // piece with no line end does not count as a run.
    EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 3);
    EXPECT_EQ(rig.files.standard_error, "");
    // The next writer cuts the piece off before it appends. Otherwise its record would join on to
    // the piece as one line, and the whole journal would be refused as damaged from there.
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=12=03"}), 0);
    const batch::journal::Journal journal = journal_of(rig, chip);
    EXPECT_FALSE(journal.unfinished_tail);
    ASSERT_EQ(journal.runs.size(), 2u);
    EXPECT_EQ(journal.runs[0].record.cells, (std::vector<batch::journal::Cell>{{0x10, 0xFF, 0x01}}));
    EXPECT_EQ(journal.runs[1].record.cells, (std::vector<batch::journal::Cell>{{0x12, 0xFF, 0x03}}));
}

// A mark that a full disk cuts is the last the run appends, even where the
// room comes back: a piece of a line amid whole ones would damage the journal.
TEST(Journal, AMarkCutByAFullDiskIsTheRunsLastLine) {
    const Chip chip;
    ProgramRig rig;
    bool cut = false;
    // The first write is the run's record and goes through whole. After it 10 bytes of room are
    // left, so the first mark is cut. The flag keeps the later writes from setting the room again.
    rig.files.after_write = [&] {
        if (!cut) rig.files.write_room = 10;  // after the run's record
        cut = true;
    };
    // Once the room is used up, the next port access gives it back. A run that tried to write its
    // later marks would now succeed and put them right behind the cut piece.
    rig.port.at_each_access = [&] {
        if (rig.files.write_room == 0) rig.files.write_room = -1;
    };
    rig.run({chip.option, "-q", "--set=10=01,02"});
    rig.files.after_write = nullptr;
    rig.port.at_each_access = nullptr;
    // The second cell is written although the journal can take no more marks: the record with the
    // old values is already in the file, and that is what an undo needs.
    EXPECT_EQ(rig.programmer.cell(0x11), 0x02);
    const batch::journal::JournalReading reading = batch::journal::read_journal(fakes::read_file(journal_path(rig, chip)));
    ASSERT_TRUE(reading.journal) << "damaged at " << reading.damaged_record;
    EXPECT_TRUE(reading.journal->unfinished_tail);
    ASSERT_EQ(reading.journal->runs.size(), 1u);
    // No whole mark follows the record, so the run reads as cut short even though it wrote both
    // cells. The journal may say too little of a run, and an undo compares the cells themselves.
    EXPECT_EQ(reading.journal->runs[0].end, RunEnd::cut_short);
}

TEST(Journal, ARunCutShortIsNamedAsTheNextRunsFirstLineUntilItIsUndoneOrWrittenOver) {
    const Chip chip;
    ProgramRig rig;
    // The break key as the 419th cell is marked written and read back (the
    // journal's first write is the run's record).
    int writes = 0;
    rig.files.after_write = [&writes] {
        // The break is noted after the mark is in the file, so the journal and the chip agree on
        // 419 cells. Noted during a pulse, it could leave a cell changed that no mark counts.
        if (++writes == 1 + 419) platform::note_break(255);
    };
    EXPECT_EQ(rig.run({chip.option, "-q", "--fill=00"}), 255);
    rig.files.after_write = nullptr;
    EXPECT_EQ(fakes::changed_cells(rig.programmer).size(), 419u);
    const batch::journal::Journal journal = journal_of(rig, chip);
    // Stopped is a mark the run wrote itself on its way out. A run that was killed has no such
    // mark and reads as cut_short; the next start names both.
    EXPECT_EQ(journal.runs[0].end, RunEnd::stopped);
    EXPECT_EQ(journal.runs[0].cells_written, 419);
    const std::string line = "earom-sim: the last run on " + chip.path +
                             " (--fill=00 of 04:26) was cut short after 419 of 2048 cells; earom-sim --undo puts "
                             "them back\n";
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "-q", "-v", COUNTER}), 3);
    // rfind from position 0 asks whether the text begins with the line. The verify may print
    // faults of its own after it, but the notice has to come first.
    EXPECT_EQ(rig.files.standard_error.rfind(line, 0), 0u) << rig.files.standard_error;
    // A run that keeps no journal does not look at it.
    clear_output(rig);
    // Cell 10 is among the 419 the fill reached and holds 00 already, so this write changes
    // nothing and the counts further down still hold.
    EXPECT_EQ(rig.run({chip.option, "--no-journal", "-q", "--set=10=00"}), 0);
    EXPECT_EQ(rig.files.standard_error, "");
    // A day later the date is said too.
    rig.clock.utc_seconds_ += 86400;
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 3);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: the last run on " + chip.path +
                                            " (--fill=00 of 2026-12-23 04:26) was cut short after 419 of 2048 "
                                            "cells; earom-sim --undo puts them back\n");
    // The clock goes back to the day of the run, so that the message below gives the time without
    // the date again.
    rig.clock.utc_seconds_ -= 86400;
    // A later run over one of its cells: --undo=1 for it, and that cell is left.
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=7FF=12"}), 0);
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 3);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: a run on " + chip.path +
                                            " (--fill=00 of 04:26, run 1) was cut short after 419 of 2048 cells; "
                                            "earom-sim --undo=1 puts them back\n");
    clear_output(rig);
    // All 2048 cells of the record are accounted for: 419 put back, 1628 that the fill did not
    // reach and that still hold FF, and cell 7FF, which run 2 changed to 12.
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo=1"}), 3);
    EXPECT_EQ(rig.files.standard_output,
              "7FF holds 12, neither the old FF nor the written 00; left as it is (--force puts back FF)\n"
              "undid --fill=00 of 2026-12-23 04:26: put back 419 cells, every byte read back; 1628 already held it; "
              "1 left as it is\n");
    EXPECT_EQ(rig.programmer.cell(0x7FF), 0x12);
    EXPECT_EQ(rig.programmer.cell(0), 0xFF);
    clear_output(rig);
    // The undo of run 1 left a cell, yet the start is silent from here on. Status 3 comes from
    // cell 7FF, which still holds 12.
    EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 3);
    EXPECT_EQ(rig.files.standard_error, "");

    // Cut short, then written over whole by a complete run: nothing to say.
    const Chip other;
    ProgramRig again;
    // The break comes at the first write pulse, so one of the two cells may be changed. The fill
    // that follows writes both of them, and what the first run left behind is gone.
    again.port.at_each_access = [&again] {
        if (again.programmer.write_pulses() == 1) platform::note_break(143);
    };
    EXPECT_EQ(again.run({other.option, "-q", "--set=10=01,02"}), 143);
    again.port.at_each_access = nullptr;
    ASSERT_EQ(again.run({other.option, "-q", "--fill=5A"}), 0);
    clear_output(again);
    EXPECT_EQ(again.run({other.option, "-q", "-b"}), 3);
    EXPECT_EQ(again.files.standard_error, "");
}

// An undo cut short is itself a run cut short: the next start names it.
TEST(Journal, AnUndoCutShortIsNamedAtTheNextStart) {
    const Chip chip;
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=01,02"}), 0);
    // The pulses are counted over all the runs of a rig. The break is to come at the first pulse
    // of the undo, so the two of the --set have to be added.
    const int pulses = rig.programmer.write_pulses();
    rig.port.at_each_access = [&] {
        if (rig.programmer.write_pulses() == pulses + 1) platform::note_break(143);
    };
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo"}), 143);
    rig.port.at_each_access = nullptr;
    clear_output(rig);
    EXPECT_EQ(rig.run({chip.option, "-q", "-b"}), 3);
    // One pulse was given, yet the message says 0 of 2: a cell counts when its mark is written,
    // after it has been read back. The undo is a run with a record of its own, so a plain --undo
    // can turn it back.
    EXPECT_EQ(rig.files.standard_error, "earom-sim: the last run on " + chip.path +
                                            " (--undo of 04:26) was cut short after 0 of 2 cells; earom-sim --undo "
                                            "puts them back\n");
}

TEST(Journal, AJournalInUseByAnotherRunIsRefusedAndPassedOverAtTheStart) {
    const Chip chip;
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=01"}), 0);
    const std::string path = journal_path(rig, chip);
    // flock locks belong to an open of the file and not to the process. A second open in the same
    // process therefore shuts the rig's runs out just as another program would.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string in_use = "the journal " + path + " is in use by another run on " + chip.path +
                               "; let that run end first\n";
    // The exclusive lock held here keeps out readers as well as writers, so --history is refused
    // too and does not list a journal that may be changing.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {chip.option, "-q", "--set=11=02"}, {chip.option, "-q", "--undo"}, {chip.option, "--history"}}) {
        clear_output(rig);
        EXPECT_EQ(rig.run(words), 1) << words[2];
        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + in_use);
    }
    EXPECT_EQ(rig.programmer.cell(0x10), 0x01);
    EXPECT_EQ(rig.programmer.cell(0x11), 0xFF);
    ::close(held);
    // Closing the descriptor gave up the lock. The same words now succeed, with no trace left by
    // the refused runs.
    EXPECT_EQ(rig.run({chip.option, "-q", "--set=11=02"}), 0);
}

// Another run that renames a new journal over the name between this run's
// open and its lock: the journal is opened again, and only a name that keeps
// changing under it is a fault.
TEST(Journal, AJournalReplacedWhileItIsOpenedIsOpenedAgain) {
    const Chip chip;
    ProgramRig maker;
    ASSERT_EQ(maker.run({chip.option, "-q", "--set=10=01"}), 0);
    const std::string path = journal_path(maker, chip);
    // The journal is kept as it was after one run and after two. Which of them a run read can then
    // be told from its output or from the number of runs afterwards.
    const std::string one_run = fakes::read_file(path);
    ASSERT_EQ(maker.run({chip.option, "-q", "--set=11=02"}), 0);
    const std::string two_runs = fakes::read_file(path);
    // One replacement is overcome by opening again; with 100 on offer the run gives up after 4
    // opens. A reader then says that the journal is in use, and a writer that it cannot keep it,
    // with the text for ESTALE.
    const struct {
        std::vector<std::string> words;
        bool exclusive;  // the lock at which the journal is replaced: the writer's, or a reader's
        int replacements;
        int status;
        std::string out;  // the start of standard output, or of standard error
        size_t runs;      // then in the journal
        int opened;       // the times the journal was opened and replaced
    } cases[] = {
        {{"--history"}, false, 1, 0, "2  ", 2, 1},
        {{"-q", "--set=12=03"}, true, 1, 0, "", 3, 1},
        {{"--history"}, false, 100, 1, "earom-sim: the journal " + path + " is in use by another run on ", 2, 4},
        {{"-q", "--set=12=03"}, true, 100, 1,
         "earom-sim: cannot keep the journal in " + maker.journal_folder + ": Stale file handle", 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back() + " " + std::to_string(c.replacements));
        ProgramRig rig;
        rig.journal_folder = maker.journal_folder;
        // Every case begins with the journal of one run again, as the case before has left two or
        // three in it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << one_run;
        int replaced = 0;
        rig.files.before_lock = [&](bool exclusive) {
            // Locks of the other kind are let by, so a case hits the open it is about: a writing
            // run may also take a reader's lock on the journal at its start.
            if (exclusive != c.exclusive || replaced == c.replacements) return;
            ++replaced;
            // The new file is written in full under another name and then renamed over the
            // journal. The run's open descriptor still belongs to the old file, which has lost its
            // name, so a lock on it would guard nothing and a record added to it would be lost.
            std::ofstream(path + ".new", std::ios::binary) << two_runs;
            std::filesystem::rename(path + ".new", path);
        };
        std::vector<std::string> words = {chip.option};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(rig.run(words), c.status);
        const std::string& out = c.status == 0 ? rig.files.standard_output : rig.files.standard_error;
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        EXPECT_EQ(replaced, c.opened);
        rig.files.before_lock = nullptr;
        EXPECT_EQ(journal_of(rig, chip).runs.size(), c.runs);
    }
}

TEST(Journal, ItKeepsTheLast100RunsThroughAReplacementFile) {
    const Chip chip;
    ProgramRig rig;
    for (int run = 1; run <= 105; ++run) {
        // The remainder keeps the value within the two digits of a byte; run 105 writes 5.
        ASSERT_EQ(rig.run({chip.option, "-q", "--set=10=" + std::to_string(run % 100)}), 0) << run;
    }
    const batch::journal::Journal journal = journal_of(rig, chip);
    ASSERT_EQ(journal.runs.size(), 100u);
    // 105 runs less the 100 kept leave out numbers 1 to 5. The numbers go on rising and are not
    // given out anew, so --undo=N still means the same run after old ones are dropped.
    EXPECT_EQ(journal.runs.front().record.number, 6);
    EXPECT_EQ(journal.runs.back().record.number, 105);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(rig.journal_folder)) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(journal_path(rig, chip)).filename()});
    clear_output(rig);
    ASSERT_EQ(rig.run({chip.option, "--history"}), 0);
    EXPECT_EQ(std::count(rig.files.standard_output.begin(), rig.files.standard_output.end(), '\n'), 100);
    // A replacement that cannot be renamed over it leaves the journal as it was, and no temporary file.
    const std::string before = fakes::read_file(journal_path(rig, chip));
    rig.files.rename_error = EIO;
    clear_output(rig);
    // The journal is full at 100 runs, so this run has to replace the file and comes to the rename
    // that fails. It stops there with the old journal whole, not having lost the oldest run for
    // nothing.
    EXPECT_EQ(rig.run({chip.option, "-q", "--set=10=00"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot keep the journal in " + rig.journal_folder +
                                            ": Input/output error; give --no-journal to write without one\n");
    EXPECT_EQ(fakes::read_file(journal_path(rig, chip)), before);
    names.clear();
    for (const auto& entry : std::filesystem::directory_iterator(rig.journal_folder)) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(journal_path(rig, chip)).filename()});
}

// Every operation that writes cells journals them: a new one that writes
// without the journal fails here.
TEST(Journal, EveryOperationThatWritesCellsJournalsThem) {
    // The keys are the names in the operation table. The line below that looks them up fails for a
    // writing operation with no words here, so a new one cannot go untested unnoticed.
    const std::map<std::string, std::vector<std::string>> words = {
        {"write", {"-w", COUNTER}}, {"fill", {"--fill=00"}},  {"set", {"--set=10=00"}},
        {"undo", {"--undo"}},       {"line-test", {"--line-test"}}, {"cell-test", {"--cell-test", "--yes"}}};
    for (const batch::OperationRow& row : batch::operation_table()) {
        if (!row.writes_cells) continue;
        SCOPED_TRACE(row.name);
        ASSERT_EQ(words.count(row.name), 1u) << "give the words of --" << row.name << " here";
        const Chip chip;
        ProgramRig rig;
        // Something to undo first.
        ASSERT_EQ(rig.run({chip.option, "-q", "--set=20=00"}), 0);
        std::vector<std::string> line = {chip.option};
        if (row.shows_progress) line.push_back("-q");
        line.insert(line.end(), words.at(row.name).begin(), words.at(row.name).end());
        ASSERT_EQ(rig.run(line), 0) << rig.files.standard_error;
        const batch::journal::Journal journal = journal_of(rig, chip);
        ASSERT_EQ(journal.runs.size(), 2u);
        EXPECT_EQ(journal.runs[1].record.operation, row.name);
        EXPECT_EQ(journal.runs[1].end, RunEnd::complete);
        // An operation that puts the cells back itself writes passing patterns on the way. Its
        // record is marked any_value, so that an undo does not take a pattern it finds for another
        // program's write.
        EXPECT_EQ(journal.runs[1].record.any_value, row.puts_cells_back);
    }
}

// A test of the chip that is killed half-way leaves its patterns in the
// cells; --undo puts back what they held, whatever the pattern.
TEST(Journal, ALineTestKilledHalfWayIsPutBackByUndo) {
    const Chip chip;
    // Every seventh cell gets the low byte of its address, for example 03 at address 259, so the
    // undo has many different old values to restore. On a blank chip, writing FF everywhere would
    // pass.
    for (int address = 0; address < 2048; address += 7) fakes::set_image_cell(chip.path, address, uint8_t(address));
    uint64_t total = 0;
    {
        // A whole line test on another chip, with no cut set, counts the calls that the port and
        // the files receive. The cut can then be placed by share and needs no fixed number that
        // changes with the code.
        const Chip counting;
        ProgramRig rig;
        fakes::SeamCut count(rig.port, rig.files);
        rig.seam_cut = &count;
        ASSERT_EQ(rig.run({counting.option, "--line-test"}), 0) << rig.files.standard_error;
        total = count.calls();
    }
    ProgramRig rig;
    ASSERT_EQ(rig.run({chip.option, "-b"}), 3);
    const auto before = fakes::chip_of(rig);
    fakes::SeamCut cut(rig.port, rig.files);
    cut.kind = fakes::SeamCut::Kind::ends;
    // Two thirds of the way is meant to fall among the writes. The assertion after the run checks
    // that it did, since a cut before the first write would leave nothing to undo and prove
    // nothing.
    cut.cut_at = total * 2 / 3;
    rig.seam_cut = &cut;
    rig.run({chip.option, "--line-test"});
    // Taken away before the undo, which has to run to its end. The status of the cut run is not
    // checked; only what it left in the chip and the journal counts.
    rig.seam_cut = nullptr;
    ASSERT_NE(fakes::chip_of(rig), before) << "the cut came before the test wrote";
    clear_output(rig);
    // Status 0 means that no cell was left as it is: the patterns were not taken for changes made
    // since the run.
    EXPECT_EQ(rig.run({chip.option, "-q", "--undo"}), 0) << rig.files.standard_output << rig.files.standard_error;
    EXPECT_EQ(rig.files.standard_output.rfind("undid --line-test of ", 0), 0u) << rig.files.standard_output;
    EXPECT_EQ(fakes::chip_of(rig), before);
}

}  // namespace

namespace {

// The journal is a file of the run: no other role may name it, by any name.
TEST(Journal, NoOtherFileOfTheRunMayBeTheJournal) {
    const Chip chip;
    ProgramRig maker;
    ASSERT_EQ(maker.run({chip.option, "-q", "--set=10=01"}), 0);
    const TempFolder other;
    // A link in another folder, whose name shares nothing with the journal's. A check that
    // compared the paths as typed would miss it, and the fault has to give the journal's own path.
    const std::string link = (other.path() / "link").string();
    std::filesystem::create_symlink(journal_path(maker, chip), link);
    const std::string journal = journal_path(maker, chip);
    const struct {
        std::vector<std::string> words;
        std::string fault;
    } cases[] = {
        {{"--log=" + journal, "-q", "--fill=00"}, "--log names the journal " + journal},
        {{"--trace=" + link, "-q", "-b"}, "--trace names the journal " + journal},
        {{"--read=" + journal, "--force"}, "--read names the journal " + journal},
        {{"--log=" + link, "-q", "--undo"}, "--log names the journal " + journal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ProgramRig rig;
        rig.journal_folder = maker.journal_folder;
        const std::string before = fakes::read_file(journal);
        std::vector<std::string> words = {chip.option};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // Status 2 and an empty port trace: the clash is found from the words of the command,
        // before the chip is touched. --force does not lift it, as the --read case shows.
        EXPECT_EQ(rig.run(words), 2);
        EXPECT_EQ(rig.files.standard_error.rfind("earom-sim: " + c.fault + "\n", 0), 0u) << rig.files.standard_error;
        EXPECT_TRUE(rig.port.trace.empty());
        EXPECT_EQ(fakes::read_file(journal), before);
    }
}

}  // namespace

namespace {

using Json = nlohmann::ordered_json;

// A record in its line, with the CRC-32 of its bytes: what passes the CRC
// and is then judged by its fields.
std::string sealed_text(const std::string& inner) {
    // Eight digits and the closing zero. The format pads with zeros on the left, as a small CRC-32
    // would otherwise give a shorter text and move the record away from its fixed place in the
    // line.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(image::crc32_of(inner)));
    return "{\"crc32\":\"" + std::string(crc) + "\",\"record\":" + inner + "}\n";
}

// Json is the ordered kind, so the fields are written in the order they were set, and not sorted
// by name.
std::string sealed(const Json& record) { return sealed_text(record.dump()); }

// Takes the record from the program's own run_line and not from a text kept here, so a field added
// there is in the tests as well. The cases below then alter one field and seal the record again
// with a CRC-32 that fits.
Json run_record(int number) {
    batch::journal::RunRecord run;
    run.number = number;
    run.utc_seconds = 1798168200;  // 2026-12-25T03:10:00Z
    run.program = "earom";
    run.version = "1.0.0";
    run.programmer = "/dev/parport0";
    run.operation = "set";
    run.argument = "10=01,02";
    run.cells = {{0x010, 0xFF, 0x01}, {0x011, 0xFF, 0x02}};
    const std::string line = batch::journal::run_line(run);
    // The X's hold the place of the eight CRC-32 digits; just the length of the text is used, 29
    // bytes. The 2 taken off below are the closing brace of the line and its line end.
    const size_t start = std::string("{\"crc32\":\"XXXXXXXX\",\"record\":").size();
    return Json::parse(line.substr(start, line.size() - start - 2));
}

// The key is the caller's choice, so that a mark can also be made wrong, such as a complete that
// carries cells where left is expected.
Json mark(const char* kind, int run, const char* key, int value) {
    Json line;
    line["kind"] = kind;
    line["run"] = run;
    line[key] = value;
    return line;
}

// The record is taken by value, so the caller's copy stays good for the next case. A key that
// exists keeps its place among the fields.
Json changed(Json record, const char* key, const Json& value) {
    record[key] = value;
    return record;
}

Json without(Json record, const char* key) {
    record.erase(key);
    return record;
}

// The longest list of cells a record can hold, from 000:FF:00 to 7FF:FF:00. The comma goes before
// each cell but the first, since one at the end is refused.
std::string all_cells() {
    std::string cells;
    for (int address = 0; address < 2048; ++address) {
        char cell[16];
        std::snprintf(cell, sizeof cell, "%s%03X:FF:00", address == 0 ? "" : ",", address);
        cells += cell;
    }
    return cells;
}

// Lines whose CRC-32 holds, judged by their fields and their order: the
// journal is read whole, or it is damaged at the first line that fails.
TEST(Journal, ALineThatPassesItsCrcIsJudgedByItsFieldsAndItsPlace) {
    const Json run = run_record(1);
    const std::string one = sealed(run);
    const std::string done = sealed(mark("complete", 1, "left", 0));
    // Most bad cases differ from a good line in one thing, so a failure points to one check.
    // Limits are tried on both sides: 7FF and 800 for an address, 2048 and 2049 for cells left,
    // 2147483647 and one more for a run. G, / and @ lie just outside the ranges of the hex digits.
    const struct {
        std::string name;
        std::string bytes;
        int damaged;  // 0: read whole
    } cases[] = {
        {"a run, two marks", one + sealed(mark("written", 1, "cells", 1)) + done, 0},
        {"the largest run number", sealed(changed(run, "run", 0x7FFFFFFF)), 0},
        {"run 0", sealed(changed(run, "run", 0)), 1},
        {"a run number past 31 bits", sealed(changed(run, "run", 0x80000000LL)), 1},
        {"a run number as text", sealed(changed(run, "run", "1")), 1},
        {"no kind", sealed(without(run, "kind")), 1},
        {"an unknown kind", one + sealed(mark("begun", 1, "cells", 1)), 2},
        {"the last second of a day", sealed(changed(run, "time", "2026-12-31T23:59:59Z")), 0},
        {"month 13", sealed(changed(run, "time", "2026-13-25T03:10:00Z")), 1},
        {"30 February", sealed(changed(run, "time", "2026-02-30T03:10:00Z")), 1},
        {"hour 24", sealed(changed(run, "time", "2026-12-25T24:10:00Z")), 1},
        {"minute 60", sealed(changed(run, "time", "2026-12-25T03:60:00Z")), 1},
        {"second 60", sealed(changed(run, "time", "2026-12-25T03:10:60Z")), 1},
        {"no zone", sealed(changed(run, "time", "2026-12-25T03:10:00")), 1},
        {"a blank for a digit", sealed(changed(run, "time", "2026-12-25T 3:10:00Z")), 1},
        {"a time that is no text", sealed(changed(run, "time", 0)), 1},
        {"no program", sealed(without(run, "program")), 1},
        {"no version", sealed(without(run, "version")), 1},
        {"a programmer that is null", sealed(changed(run, "programmer", nullptr)), 1},
        {"a label", sealed(changed(run, "label", "lot 7")), 0},
        {"a label that is a number", sealed(changed(run, "label", 7)), 1},
        {"no label", sealed(without(run, "label")), 1},
        {"an empty operation", sealed(changed(run, "operation", "")), 1},
        {"no argument", sealed(without(run, "argument")), 1},
        {"no file", sealed(without(run, "file")), 1},
        {"no file_sha1", sealed(without(run, "file_sha1")), 1},
        {"no undoes", sealed(without(run, "undoes")), 1},
        {"an undo of the run before", one + sealed(changed(run_record(2), "undoes", 1)), 0},
        {"an undo of itself", one + sealed(changed(run_record(2), "undoes", 2)), 2},
        {"an undo of run 0", one + sealed(changed(run_record(2), "undoes", 0)), 2},
        {"an undo that is text", one + sealed(changed(run_record(2), "undoes", "1")), 2},
        {"any_value true", sealed(changed(run, "any_value", true)), 0},
        {"any_value as text", sealed(changed(run, "any_value", "false")), 1},
        {"no any_value", sealed(without(run, "any_value")), 1},
        {"no cells", sealed(without(run, "cells")), 1},
        {"no cell at all", sealed(changed(run, "cells", "")), 0},
        {"every cell", sealed(changed(run, "cells", all_cells())), 0},
        {"every cell, one twice", sealed(changed(run, "cells", all_cells() + ",7FF:FF:00")), 1},
        {"the last address", sealed(changed(run, "cells", "7FF:00:FF")), 0},
        {"past the last address", sealed(changed(run, "cells", "800:FF:00")), 1},
        {"lower-case digits", sealed(changed(run, "cells", "010:ff:01")), 1},
        {"a digit past F", sealed(changed(run, "cells", "010:FF:0G")), 1},
        {"a digit before 0", sealed(changed(run, "cells", "010:FF:/1")), 1},
        {"a letter before A", sealed(changed(run, "cells", "010:F@:01")), 1},
        {"two cells by one address", sealed(changed(run, "cells", "010:FF:01,010:FF:02")), 1},
        {"cells out of order", sealed(changed(run, "cells", "011:FF:01,010:FF:02")), 1},
        {"a semicolon between cells", sealed(changed(run, "cells", "010:FF:01;011:FF:02")), 1},
        {"a dash for the first colon", sealed(changed(run, "cells", "010-FF:01")), 1},
        {"a dash for the second colon", sealed(changed(run, "cells", "010:FF-01")), 1},
        {"a comma at the end", sealed(changed(run, "cells", "010:FF:01,")), 1},
        {"runs 2 then 1", sealed(run_record(2)) + one, 2},
        {"written 0 then 2", one + sealed(mark("written", 1, "cells", 0)) + sealed(mark("written", 1, "cells", 2)), 0},
        {"written past the run's cells", one + sealed(mark("written", 1, "cells", 3)), 2},
        {"written fewer than before", one + sealed(mark("written", 1, "cells", 2)) + sealed(mark("written", 1, "cells", 1)), 3},
        {"written, negative", one + sealed(mark("written", 1, "cells", -1)), 2},
        {"stopped, then written", one + sealed(mark("stopped", 1, "cells", 1)) + sealed(mark("written", 1, "cells", 2)), 3},
        {"complete, then complete", one + done + done, 3},
        {"a mark of another run", one + sealed(mark("written", 2, "cells", 1)), 2},
        {"a mark of run 0", one + sealed(mark("written", 0, "cells", 1)), 2},
        {"every cell left", one + sealed(mark("complete", 1, "left", 2048)), 0},
        {"more cells left than a chip has", one + sealed(mark("complete", 1, "left", 2049)), 2},
        {"left, negative", one + sealed(mark("complete", 1, "left", -1)), 2},
        {"complete without left", one + sealed(mark("complete", 1, "cells", 2)), 2},
        {"a record that is no object", one + sealed(Json::array({1})), 2},
        {"a record that is no JSON", one + sealed_text("{\"kind\":"), 2},
        {"a line shorter than any record", one + "{}\n", 2},
        {"a line without its closing brace", one + done.substr(0, done.size() - 2) + " \n", 2},
        {"a line with another first key", one + "{\"CRC32\"" + done.substr(8), 2},
        {"a line with another second key", one + done.substr(0, 20) + "\"RECORD\"" + done.substr(28), 2},
        {"a line cut at the end of the file", one + done.substr(0, done.size() - 1), 0},
    };
    // Expectations and not assertions, so one wrong case does not hide the rest. damaged is the
    // line, counted from 1, that the reader must blame: a fault found one line late would fail
    // too.
    for (const auto& c : cases) {
        const batch::journal::JournalReading reading = batch::journal::read_journal(c.bytes);
        EXPECT_EQ(reading.journal.has_value(), c.damaged == 0) << c.name;
        EXPECT_EQ(reading.damaged_record, c.damaged) << c.name;
    }
}

// How far each run came, from its last mark; the marks a later one replaces
// are what a compacted journal leaves out.
TEST(Journal, ARunsLastMarkSaysHowFarItCame) {
    const std::string one = sealed(run_record(1));
    const std::string first = sealed(mark("written", 1, "cells", 1));
    const std::string stopped = sealed(mark("stopped", 1, "cells", 2));
    const std::string two = sealed(run_record(2));
    const std::string done = sealed(mark("complete", 2, "left", 1));
    // The journal of two runs in six pieces: run 1 with two marks, run 2 with one, and the start
    // of a line that was not finished.
    const auto reading = batch::journal::read_journal(one + first + stopped + two + done + "{\"crc");
    ASSERT_TRUE(reading.journal);
    const batch::journal::Journal& journal = *reading.journal;
    ASSERT_EQ(journal.runs.size(), 2u);
    EXPECT_EQ(journal.runs[0].end, RunEnd::stopped);
    EXPECT_EQ(journal.runs[0].cells_written, 2);
    EXPECT_EQ(journal.runs[0].record_number, 1);
    EXPECT_EQ(journal.runs[1].end, RunEnd::complete);
    // A complete mark has no count of cells written, so the count is the 2 cells of the record,
    // the one that was left included.
    EXPECT_EQ(journal.runs[1].cells_written, 2);
    EXPECT_EQ(journal.runs[1].left, 1);
    EXPECT_EQ(journal.runs[1].record_number, 4);
    EXPECT_EQ(journal.runs[1].record.undoes, std::nullopt);
    EXPECT_EQ(journal.runs[1].record.cells, (std::vector<batch::journal::Cell>{{0x010, 0xFF, 0x01}, {0x011, 0xFF, 0x02}}));
    EXPECT_TRUE(journal.unfinished_tail);
    // The written mark of run 1 says nothing once the stopped mark follows it, so its bytes are
    // the ones that a compacted journal saves.
    EXPECT_EQ(journal.spent_bytes, first.size());
    // The number is how many of the last runs to keep. One drops run 1 with its mark, and three,
    // more than there are, gives the same text as two. The unfinished tail is left out each time.
    EXPECT_EQ(batch::journal::compacted_text(journal, 2), one + stopped + two + done);
    EXPECT_EQ(batch::journal::compacted_text(journal, 1), two + done);
    EXPECT_EQ(batch::journal::compacted_text(journal, 3), one + stopped + two + done);
}

TEST(Journal, AnOperationReadFromTheJournalIsShownEscaped) {
    batch::journal::RunRecord record;
    // An escape byte printed as it is would let the terminal act on it, and a line end would break
    // a one-line message in two. Both come out as a backslash, an x and two hex digits.
    record.operation = "fill\x1b[2J";
    record.argument = "00\n";
    EXPECT_EQ(batch::journal::operation_words(record).text(), "--fill\\x1B[2J=00\\x0A");
    record.operation = "fill";
    EXPECT_EQ(batch::journal::operation_words(record).text(), "--fill=00\\x0A");
}

}  // namespace
