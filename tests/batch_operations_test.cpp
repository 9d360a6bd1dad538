// The batch operations in-process on the simulated programmer and the virtual
// clock: what reaches the chip, the lines on standard output and error, the
// exit statuses and the files left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/progress_text.h"
#include "image/intel_hex.h"
#include "simulator/chip_cells_file.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// Runs earom-sim's command line inside the test process on a ProgramRig, whose files, port,
// programmer and keyboard record what the run did with them. A new rig has a blank chip. The cells
// and the captured text both last from one run to the next on the same rig, so a test can write
// and then verify, but clears the text when it wants one run's lines alone. Hooks on port
// accesses, file reads and the flush place a break at an exact point. An empty port trace is the
// proof that a run was refused before it touched the chip.
const std::string COUNTER = "examples/counter.hex";
// The same 256 addresses as COUNTER with other bytes at 005h, 040h and 0E0h. The expected counts
// of 3 and 253 below rest on that.
const std::string PATCHED = "examples/counter-patched.hex";

// getline drops the line ends and gives no extra empty line after a final one, so back() on the
// result is the last printed line. An empty text gives an empty list.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Sorted, because the directory's own order is not fixed and the tests compare whole lists.
std::vector<std::string> files_in(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BatchOperations, WriteThenVerifyThenReadRoundTripOnAChipKeptInAFile) {
    const TempFolder folder;
    const std::string image_path = (folder.path() / "chip.img").string();
    const std::string backup = (folder.path() / "backup.hex").string();
    {
        // --chip on the rig: earom-sim's own path makes the image.
        ProgramRig rig;
        EXPECT_EQ(rig.run({"--chip=" + image_path, "--write=" + COUNTER}), 0);
        EXPECT_EQ(rig.files.standard_output, "wrote 256 bytes from " + COUNTER + ", every byte read back\n");
        EXPECT_EQ(rig.files.standard_error, "");
        // All 256 bytes are written, the FF at 24h too: without --only-changed a cell that already
        // holds its value is not skipped.
        EXPECT_EQ(rig.programmer.writes_stored(), 256);
        EXPECT_TRUE(rig.programmer.violations().empty());
    }
    // A later run: the cells are still in the file.
    simulator::ChipCellsFile cells(image_path);
    ASSERT_TRUE(cells.open()) << cells.failure().text();
    ProgramRig rig;
    // The second rig's programmer works on the cells of the opened file. That object is declared
    // before the rig, so it is destroyed after it and the cells outlast their user.
    rig.programmer.keep_cells_in(cells.cells());
    EXPECT_EQ(rig.run({"-v", COUNTER}), 0);
    EXPECT_EQ(rig.files.standard_output, "all 256 bytes match\n");
    // A verify must not send a single write pulse.
    EXPECT_EQ(rig.programmer.write_pulses(), 0);

    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--read", backup}), 0);
    EXPECT_EQ(rig.files.standard_output, "read 2048 cells into " + backup + "\n");
    image::ChipImage chip;
    // The expected file is built from the programmer's own cells and not from COUNTER, so the
    // backup is compared with what the chip holds in all 2048 places.
    for (int cell = 0; cell < EAROM_CELLS; ++cell) chip.cells[size_t(cell)] = rig.programmer.cell(cell);
    EXPECT_EQ(fakes::read_file(backup), image::write_intel_hex(chip, 0));
    // The exact list also shows that the backup's temporary file is gone.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"backup.hex", "chip.img"}));
    EXPECT_GE(rig.files.flushes, 1);

    // The backup verifies against the chip in all its 2048 cells.
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--verify=" + backup}), 0);
    EXPECT_EQ(rig.files.standard_output, "all 2048 bytes match\n");
}

TEST(BatchOperations, EveryLoadFileIsClosedAndStandardInputStaysOpen) {
    const TempFolder folder;
    // Count 1, address 0, type 0 and the byte 55, but no checksum: the record is cut short and the
    // load fails, which tests the closing on the fault path.
    const std::string bad = folder.write("bad.hex", ":0100000055\r\n");
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--write", COUNTER}, 0},
        {{"--verify", COUNTER}, 3},  // a new chip differs
        {{"--write", bad}, 1},
        {{"--verify", "-"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ProgramRig rig;
        // Set in each round, though just the last case names "-". Its two bytes, 1 and 2, differ
        // from a new chip, hence the status 3.
        rig.files.standard_input = fakes::hex_record(0, {1, 2}) + "\r\n" + fakes::end_record() + "\r\n";
        EXPECT_EQ(rig.run(c.arguments), c.status);
        EXPECT_TRUE(rig.files.open_handles.empty());
        // Standard input belongs to the caller, so the run may read it but must not close it.
        EXPECT_EQ(std::count(rig.files.closed.begin(), rig.files.closed.end(), STANDARD_INPUT_HANDLE), 0);
    }
}

// A break while the file is being loaded comes before any use of the port, so the trace must stay
// empty, and the load file's handle must be closed on this way out too.
TEST(BatchOperations, TheBreakKeyDuringTheLoadFilesReadEndsTheRunBeforeAnyCell) {
    for (const char* operation : {"--write", "--verify"}) {
        ProgramRig rig;
        // The first step lets 100 bytes through, so the break falls inside the file and not before
        // it. The second step carries 255, the status that the run must end with.
        rig.files.read_script = {{0, 100}, {EINTR, 0, 255}};
        EXPECT_EQ(rig.run({operation, COUNTER}), 255) << operation;
        EXPECT_TRUE(rig.port.trace.empty()) << operation;
        EXPECT_TRUE(rig.files.open_handles.empty()) << operation;
    }
}

TEST(BatchOperations, ALoadFileOf16MiBIsReadAndOneByteMoreIsRefused) {
    const TempFolder folder;
    std::string content = fakes::hex_record(0, {0x5A}) + "\n" + fakes::end_record() + "\n";
    // 16u << 20 is 16,777,216 bytes. The padding fills the file to exactly that size, and the
    // second file is one blank longer, so the two runs sit on either side of the limit.
    content += std::string((16u << 20) - content.size(), ' ');  // blanks after the end record
    const std::string largest = folder.write("largest.hex", content);
    const std::string larger = folder.write("larger.hex", content + " ");
    ProgramRig taken;
    EXPECT_EQ(taken.run({"--write", largest}), 0);
    // The blanks after the end record give no cells and no fault.
    EXPECT_EQ(fakes::changed_cells(taken.programmer), (std::map<int, int>{{0, 0x5A}}));
    ProgramRig refused;
    EXPECT_EQ(refused.run({"--write", larger}), 1);
    EXPECT_EQ(refused.files.standard_error,
              "earom-sim: " + larger + " is larger than 16 MiB, too large for a load file of a 2048-byte chip\n");
    EXPECT_TRUE(refused.port.trace.empty());
}

TEST(BatchOperations, VerifyOfAFileThatDiffersInThreeBytesListsThemAndEndsWithStatus3) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", COUNTER}), 0);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-v", PATCHED}), 3);
    // The bit counts come from comparing the pairs. 26 against 00 has three ones too many; C3
    // against A5 has two bits that read 1 for 0 and two that read 0 for 1; 45 against 65 lacks
    // one. That makes 3 + 2 = 5 one way and 2 + 1 = 3 the other.
    EXPECT_EQ(rig.files.standard_output,
              "005: chip 26, file 00\n040: chip C3, file A5\n0E0: chip 45, file 65\n3 of 256 bytes differ\n"
              "bits: 5 read 1 where the file has 0, 3 read 0 where the file has 1\n");
    EXPECT_EQ(rig.files.standard_error, "");
}

// The whole file is checked before the first write, so a fault in its last line must leave the
// chip as it was, however many good records come before it.
TEST(BatchOperations, ABadRecordAtTheLastLineWritesNothing) {
    const TempFolder folder;
    std::string text;
    for (int address = 0; address < 256; address += 16) text += fakes::hex_record(address, std::vector<uint8_t>(16, 0x12)) + "\r\n";
    const std::string path = folder.write("bad.hex", text + ":00000001FE\r\n");
    ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"--write=" + path}), 1);
    EXPECT_EQ(rig.files.standard_error, path + ":17: bad checksum; nothing was written\n");
    EXPECT_EQ(rig.files.standard_output, "");
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_EQ(rig.programmer.writes_stored(), 0);
}

TEST(BatchOperations, AWeakCellEndsAWriteWithItsLineAndStatus1) {
    ProgramRig rig;
    // The first mask holds the bits that read 0 and the second the bits that read 1.
    rig.programmer.stick_bits(0x40, 0x00, 0x01);  // C3h goes there: bit 0 reads 1 and is 1, no fault
    // CAh is 1100 1010; without bit 3 (08h) it reads back as C2h, the value in the fault line.
    rig.programmer.stick_bits(0x41, 0x08, 0x00);  // CAh goes there: bit 3 always reads 0
    EXPECT_EQ(rig.run({"-w", COUNTER}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cell 0x041 reads back 0xC2, wrote 0xCA\n");
    EXPECT_EQ(rig.files.standard_output, "");
    // Cells 000h to 041h are 42h cells, the faulty one among them: its write was stored and then
    // found wrong by the read-back, and no cell after it was written.
    EXPECT_EQ(rig.programmer.writes_stored(), 0x42);  // the run ended at once
}

TEST(BatchOperations, BlankCheckOnANewChipAndAfterAWrite) {
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-b"}), 0);
    EXPECT_EQ(rig.files.standard_output, "blank: all 2048 cells hold FF\n");
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
    ASSERT_EQ(rig.run({"-q", "-w", COUNTER}), 0);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--blank-check"}), 3);
    // COUNTER has 256 bytes, but the one at 24h is FF and looks blank, which leaves 255.
    EXPECT_EQ(rig.files.standard_output, "not blank: 255 cells differ from FF, the first at 0x000\n");
}

TEST(BatchOperations, ReadRefusesAnExistingFileWithoutForceAndReplacesItWithForce) {
    const TempFolder folder;
    const std::string path = folder.write("old.hex", "keep me\n");
    ProgramRig rig;
    rig.clear_records();
    EXPECT_EQ(rig.run({"-r", path}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: " + path + " exists; give --force to replace it\n");
    EXPECT_EQ(fakes::read_file(path), "keep me\n");
    // The refusal has to come before the chip is read, or the operator would wait through a whole
    // read for nothing.
    EXPECT_TRUE(rig.port.trace.empty());

    rig.files.standard_error.clear();
    EXPECT_EQ(rig.run({"-r", path, "--force"}), 0);
    // The chip was never written, so the new content is the image of a blank chip.
    EXPECT_EQ(fakes::read_file(path), image::write_intel_hex(image::ChipImage(), 0));
    // The new file was made under a temporary name, which must be gone once it has taken the old
    // file's place.
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"old.hex"});
}

// Without --force too: advice to give --force would only lead to this refusal.
TEST(BatchOperations, ReadRefusesWhatIsNotARegularFileWithOrWithoutForce) {
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    const std::string sub = (folder.path() / "sub").string();
    // The expected line is the same both ways, so it does not mention --force in either.
    for (const bool force : {true, false}) {
        ProgramRig rig;
        rig.clear_records();
        std::vector<std::string> arguments{"-r", sub};
        if (force) arguments.push_back("--force");
        EXPECT_EQ(rig.run(arguments), 1) << force;
        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + sub + " is not a regular file; name a file\n") << force;
        EXPECT_TRUE(rig.port.trace.empty()) << force;
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "sub"));
    }
}

// A link to nothing is no file to replace, nor a new name: the backup would
// land under a name the operator never typed. --force creates that file.
TEST(BatchOperations, ReadRefusesALinkToAMissingFileWithoutForce) {
    const TempFolder folder;
    // The link's target is a relative name, which the system resolves from the link's own folder
    // and not from the working directory.
    std::filesystem::create_symlink("missing.hex", folder.path() / "link.hex");
    // A link to itself cannot be resolved: following it fails with ELOOP, where the first link
    // gives ENOENT. Both must lead to the same line.
    std::filesystem::create_symlink("loop.hex", folder.path() / "loop.hex");
    for (const char* name : {"link.hex", "loop.hex"}) {
        const std::string path = (folder.path() / name).string();
        ProgramRig rig;
        rig.clear_records();
        EXPECT_EQ(rig.run({"-r", path}), 1) << name;
        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + path +
                                                " is a symbolic link to a file that does not exist; give --force to "
                                                "create that file, or name another\n")
            << name;
        EXPECT_TRUE(rig.port.trace.empty()) << name;
    }
    // Still the two links alone: the refused reads created neither the missing file nor a
    // temporary one.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"link.hex", "loop.hex"}));

    ProgramRig rig;
    EXPECT_EQ(rig.run({"-q", "-r", (folder.path() / "link.hex").string(), "--force"}), 0);
    EXPECT_EQ(fakes::read_file((folder.path() / "missing.hex").string()), image::write_intel_hex(image::ChipImage(), 0));
    // The data went to the name behind the link, and the link itself was not replaced by a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.hex"));
}

// A backup named through a symbolic link replaces the file the link names,
// and keeps that file's permission bits; a new file gets 0666 less the umask.
TEST(BatchOperations, ReadWithForceReplacesTheFileALinkNamesAndKeepsItsPermissionBits) {
    namespace fs = std::filesystem;
    // A new file's mode is 0666 with the umask's bits taken away: 027 gives 0640 and 022 gives
    // 0644. An existing file's mode must come through whatever the umask is: 0444 stays 0444 under
    // 077, which would otherwise cut it to 0400.
    const struct {
        bool through_link;
        int old_mode;  // -1: no file yet
        mode_t umask_bits;
        int mode_after;
    } cases[] = {
        {false, 0600, 022, 0600},
        {true, 0640, 022, 0640},
        {true, 0444, 077, 0444},
        {false, -1, 027, 0640},
        {true, -1, 022, 0644},  // a link to a file still to be made
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        fs::create_directory(folder.path() / "real");
        const fs::path target = folder.path() / "real" / "target.hex";
        if (c.old_mode >= 0) {
            folder.write("real/target.hex", "old backup\n");
            fs::permissions(target, fs::perms(c.old_mode));
        }
        const fs::path named = c.through_link ? folder.path() / "link.hex" : target;
        // The target is relative to the link's folder. The last check on the link compares this
        // same text, so the link must not have been remade with another path.
        if (c.through_link) fs::create_symlink("real/target.hex", named);
        ProgramRig rig;
        // The umask belongs to the whole process, so it is put back right after the run, before
        // any check or later test can create a file under it.
        const mode_t saved = ::umask(c.umask_bits);
        const int status = rig.run({"--force", "-r", named.string()});
        ::umask(saved);
        const std::string shown = std::to_string(c.old_mode) + (c.through_link ? " through a link" : "");
        EXPECT_EQ(status, 0) << shown << rig.files.standard_error;
        EXPECT_EQ(fakes::read_file(target.string()), image::write_intel_hex(image::ChipImage(), 0)) << shown;
        EXPECT_EQ(int(fs::status(target).permissions() & fs::perms::mask), c.mode_after) << shown;
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(named)) << shown;
            EXPECT_EQ(fs::read_symlink(named), "real/target.hex") << shown;
        }
        EXPECT_EQ(files_in(folder), (c.through_link ? std::vector<std::string>{"link.hex", "real"}
                                                     : std::vector<std::string>{"real"})) << shown;
        // A temporary file has to be made beside the real target and not beside the link, so this
        // folder is looked at as well as the outer one.
        EXPECT_EQ(fs::directory_iterator(folder.path() / "real")->path().filename(), "target.hex") << shown;
    }
}

// A read that was killed leaves .NAME.PID.part; the next read of NAME removes
// it once that process is gone, and leaves the files of live processes and
// of other names alone.
TEST(BatchOperations, AReadRemovesTheTemporaryFilesOfReadsWhoseProcessIsGone) {
    // This gives a process number that was real and is now free. The child leaves with _exit, so
    // it runs none of the test program's exit handlers and flushes none of its buffers a second
    // time.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child stays in the process table and still looks alive to a
    // check by number.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const TempFolder folder;
    // The run happens in this process, so this is the very name it will use for its own temporary
    // file. A leftover under that name must not stop it.
    const std::string own = ".out.hex." + std::to_string(::getpid()) + ".part";
    // Out of these five, the first goes because its process is gone, and the second is used by the
    // run and renamed to out.hex. Process 1 is alive, other.hex is another target, and x is no
    // process number, so those three stay.
    for (const std::string& name : {".out.hex." + std::to_string(gone) + ".part", own, std::string(".out.hex.1.part"),
                                    ".other.hex." + std::to_string(gone) + ".part", std::string(".out.hex.x.part")}) {
        folder.write(name, "half a backup");
    }
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-r", (folder.path() / "out.hex").string()}), 0) << rig.files.standard_error;
    ASSERT_EQ(rig.files.created.size(), 1u);
    EXPECT_EQ(rig.files.created[0], (folder.path() / own).string());
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{".other.hex." + std::to_string(gone) + ".part",
                                                          ".out.hex.1.part", ".out.hex.x.part", "out.hex"}));
}

// The break is noted from inside a port access, with the status that SIGTERM stands for, so the
// test needs no real signal and the stop falls at the same point each time.
TEST(BatchOperations, AReadEndedBySigtermHalfWayLeavesNoFileUnderAnyName) {
    const TempFolder folder;
    const std::string path = (folder.path() / "half.hex").string();
    ProgramRig rig;
    // 20480 accesses, which is near cell 1024 if a cell takes twenty. The exact cell does not
    // matter as long as the read is under way.
    const size_t half_way = 2048 * 20 / 2;  // some twenty port accesses a cell
    rig.port.at_each_access = [&] {
        if (rig.port.trace.size() == half_way) platform::note_break(143);
    };
    EXPECT_EQ(rig.run({"-r", path}), 143);
    EXPECT_TRUE(files_in(folder).empty()) << files_in(folder).front();
    ASSERT_EQ(rig.files.created.size(), 1u);
    // The temporary file was created and then removed by the run itself, and its handle was closed
    // as well.
    EXPECT_EQ(rig.files.removed, rig.files.created);
    EXPECT_TRUE(rig.files.open_handles.empty());
    EXPECT_EQ(rig.files.standard_output, "");
}

// The break key part-way through each operation that goes over the cells: the
// run ends within the cell it was at (at most one more data-register read),
// and a read leaves neither its file nor its temporary file.
TEST(BatchOperations, TheBreakKeyEndsEachOperationWithinOneCell) {
    const TempFolder folder;
    const std::string target = (folder.path() / "cells.hex").string();
    const std::vector<std::vector<std::string>> runs = {
        {"-q", "-v", COUNTER}, {"-q", "-w", COUNTER}, {"-q", "-r", target}, {"-q", "-f", "00"}, {"-q", "-b"},
        // Cells that hold their value already: no write, so no ready wait either.
        {"-q", "-u", "-w", COUNTER}, {"-q", "-u", "-f", "FF"}};
    for (const std::vector<std::string>& arguments : runs) {
        std::string name;
        for (const std::string& argument : arguments) name += argument + " ";
        ProgramRig rig;
        // Picks the verify and the --only-changed write, whose second argument is -v or -u. The
        // chip must hold COUNTER already, so that they find no difference and nothing to write.
        if (arguments[1] != "-w" && arguments.back() == COUNTER) {
            ASSERT_EQ(rig.run({"-q", "-w", COUNTER}), 0);
        }
        // The setup run above has filled the trace too. Without this the count of 1000 would not
        // be reached in the run under test.
        rig.clear_records();
        rig.files.standard_output.clear();
        size_t at_break = 0;
        rig.port.at_each_access = [&] {
            // The trace grows with each access, so the equality holds once. At some twenty
            // accesses a cell this is about 50 cells in, far from the end of any of the runs.
            if (rig.port.trace.size() == 1000) {
                platform::note_break(255);
                at_break = rig.port.trace.size();
            }
        };
        EXPECT_EQ(rig.run(arguments), 255) << name;
        // Shows that the hook did fire. Otherwise the loop below would start at 0 and count the
        // whole run.
        ASSERT_NE(at_break, 0u) << name;
        int data_reads_after = 0;
        for (size_t i = at_break; i < rig.port.trace.size(); ++i) {
            // 378h is the data register of the parallel port, and reading a cell ends in reads of
            // it. Writes to the same address are left out by the first condition.
            data_reads_after += !rig.port.trace[i].is_write && rig.port.trace[i].address == 0x378;
        }
        EXPECT_LE(data_reads_after, 1) << name;
        EXPECT_EQ(rig.files.standard_error, "earom-sim: ^C\n") << name;
        EXPECT_EQ(rig.files.standard_output, "") << name;
        EXPECT_TRUE(files_in(folder).empty()) << name;
        EXPECT_TRUE(rig.files.open_handles.empty()) << name;
    }
}

// The break key or SIGTERM after the file is flushed, before it is renamed
// into place: nothing under either name.
TEST(BatchOperations, ABreakOrSigtermBetweenTheFlushAndTheRenameLeavesNoFile) {
    for (const int status : {255, 143}) {
        const TempFolder folder;
        const std::string path = (folder.path() / "out.hex").string();
        ProgramRig rig;
        // At this point the file is complete and on disk but still has its temporary name, so this
        // is the last moment at which a break can prevent the backup.
        rig.files.after_flush = [&] { platform::note_break(status); };
        EXPECT_EQ(rig.run({"-q", "-r", path}), status);
        EXPECT_EQ(rig.files.flushes, 1) << status;
        EXPECT_TRUE(files_in(folder).empty()) << status;
        // The one file that was created is the one that was removed, so the rename did not take
        // place.
        EXPECT_EQ(rig.files.removed, rig.files.created) << status;
        EXPECT_EQ(rig.files.standard_output, "") << status;
    }
}

// Without --force, a file that appears under the name while the chip is being
// read is not replaced: the run is refused and that file is left as it is.
TEST(BatchOperations, AReadWithoutForceRefusesAFileThatAppearsWhileTheChipIsRead) {
    const TempFolder folder;
    const std::string path = (folder.path() / "late.hex").string();
    ProgramRig rig;
    rig.port.at_each_access = [&] {
        // 20480 accesses are about half the chip. The name was free when the run started, so the
        // first check let it pass; a second one when the file is put in place has to find the
        // newcomer.
        if (rig.port.trace.size() == 2048 * 10) folder.write("late.hex", "someone else's\n");
    };
    EXPECT_EQ(rig.run({"-q", "-r", path}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: " + path + " exists; give --force to replace it\n");
    EXPECT_EQ(fakes::read_file(path), "someone else's\n");
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"late.hex"});
    EXPECT_EQ(rig.files.standard_output, "");
}

// The two rounds fail at different steps: the flush of the temporary file, and the rename that
// would give it its name. Both must remove the temporary file, report the system's error text and
// print no result line.
TEST(BatchOperations, AReadThatCannotFlushOrRenameLeavesNothingAndSaysSo) {
    for (const bool flush_fails : {true, false}) {
        const TempFolder folder;
        const std::string path = (folder.path() / "out.hex").string();
        ProgramRig rig;
        (flush_fails ? rig.files.flush_error : rig.files.rename_error) = 5;  // EIO
        EXPECT_EQ(rig.run({"-r", path}), 1);
        EXPECT_NE(rig.files.standard_error.find("Input/output error"), std::string::npos) << rig.files.standard_error;
        EXPECT_TRUE(files_in(folder).empty());
        EXPECT_EQ(rig.files.standard_output, "");
    }
}

TEST(BatchOperations, AReadWhoseCellsCannotBeWrittenOutSaysWhereAndLeavesNothing) {
    {
        const TempFolder folder;
        const std::string path = (folder.path() / "out.hex").string();
        ProgramRig rig;
        rig.files.write_error = 28;  // ENOSPC
        EXPECT_EQ(rig.run({"-r", path}), 1);
        ASSERT_EQ(rig.files.created.size(), 1u);
        // The temporary file is beside the file it stands for, hidden.
        EXPECT_EQ(rig.files.created[0].rfind((folder.path() / ".out.hex.").string(), 0), 0u) << rig.files.created[0];
        // The line names the temporary file, where the write failed, and then says what became of
        // the file the operator asked for.
        EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot write " + rig.files.created[0] +
                                                ": No space left on device; " + path + " is unchanged\n");
        EXPECT_TRUE(files_in(folder).empty());
    }
    // With standard output as the target there is no temporary file and no old file to speak of,
    // so the fault has a line of its own.
    ProgramRig rig;
    rig.files.standard_output_error = 28;
    EXPECT_EQ(rig.run({"-r", "-"}), 1);
    EXPECT_EQ(rig.files.standard_error,
              "earom-sim: cannot write the cells to standard output: No space left on device\n");
}

// With --only-changed a dry run has to read the chip to learn which cells differ, so there is a
// stretch in which a break can come. A count made from part of the cells would be wrong, so no
// line is printed.
TEST(BatchOperations, TheBreakKeyDuringADryRunsReadingEndsItWithoutItsLine) {
    ProgramRig rig;
    rig.port.at_each_access = [&] {
        if (rig.port.trace.size() == 200) platform::note_break(255);
    };
    EXPECT_EQ(rig.run({"--dry-run", "--only-changed", "--fill=00"}), 255);
    EXPECT_EQ(rig.files.standard_output, "");
    EXPECT_LT(rig.port.trace.size(), 300u);  // within a cell or two
}

TEST(BatchOperations, TheProgressLineGivesTheShareDoneAndTheTimeLeft) {
    // The time left is the elapsed time scaled by what remains: 512 cells in 40 s leave 1536,
    // three times as many, so 120 s or 2:00. With nothing done there is no pace to go by and the
    // time is shown as -:--. A count past the total stays at 100%, and a total of 0 must not lead
    // to a division by zero.
    const struct {
        int done, total;
        uint64_t elapsed_us;
        const char* text;
    } cases[] = {
        {0, 2048, 0, "write 0/2048 cells 0% -:-- left"},
        {1024, 2048, 30'000'000, "write 1024/2048 cells 50% 0:30 left"},
        {512, 2048, 40'000'000, "write 512/2048 cells 25% 2:00 left"},
        {2048, 2048, 60'000'000, "write 2048/2048 cells 100% 0:00 left"},
        {2049, 2048, 60'000'000, "write 2049/2048 cells 100% -:-- left"},
        {0, 0, 0, "write 0/0 cells 100% -:-- left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batch::progress_text("write", c.done, c.total, c.elapsed_us), c.text) << c.done << "/" << c.total;
    }
}

TEST(BatchOperations, ReadToStandardOutputGivesTheFileOnlyAndWriteTakesStandardInput) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", COUNTER}), 0);
    const std::string burned = fakes::read_file(COUNTER);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--read=-"}), 0);
    const std::string backup = rig.files.standard_output;
    // The first eleven characters are the colon, count 10, address 0000, type 00 and the first
    // data byte, 03. Nothing may stand before them, or the output could not be used as a load
    // file.
    EXPECT_EQ(backup.substr(0, 11), ":1000000003");
    EXPECT_EQ(rig.files.standard_error, "");

    ProgramRig other;
    other.files.standard_input = backup;
    EXPECT_EQ(other.run({"-w", "-"}), 0);
    // 2048 and not 256: the backup holds the blank cells as FF bytes, and a write takes them like
    // any others.
    EXPECT_EQ(other.files.standard_output, "wrote 2048 bytes from standard input, every byte read back\n");
    for (int cell = 0; cell < 2048; ++cell) ASSERT_EQ(other.programmer.cell(cell), rig.programmer.cell(cell)) << cell;
}

TEST(BatchOperations, OnlyChangedWritesOnlyTheCellsThatDiffer) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", COUNTER}), 0);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-u", "-w", PATCHED}), 0);
    // The three cells that PATCHED changes are written, and the other 256 - 3 = 253 are counted as
    // already right.
    EXPECT_EQ(rig.files.standard_output,
              "wrote 3 bytes from " + PATCHED + ", every byte read back; 253 already held their value\n");
    EXPECT_EQ(rig.programmer.writes_stored(), 256 + 3);

    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"--fill=FF", "--only-changed"}), 0);
    // The patched bytes are not FF either, so 255 cells still differ from FF, and 2048 - 255 =
    // 1793 need no write.
    EXPECT_EQ(rig.files.standard_output, "filled 2048 cells with FF; 255 written, 1793 already held it\n");
}

// A raw image is bytes, not text: a Ctrl-Z near its end, whatever follows it,
// is a byte to burn like any other.
TEST(BatchOperations, ARawImageEndingInCtrlZAndPaddingIsBurnedWhole) {
    const TempFolder folder;
    // The padded tails are joined from std::string parts because a plain literal would end at its
    // first NUL byte.
    const std::string tails[] = {"\x1A" + std::string(15, '\xFF'), "\x1A" + std::string(15, '\0'), "\x1A", "\x1A\r\n",
                                 "\x1A \t\x1A"};
    for (const std::string& tail : tails) {
        std::string bytes;
        for (int i = 0; i < 200; ++i) bytes.push_back(char(i * 7 + 1));
        bytes += tail;
        const std::string path = folder.write("image.bin", bytes);
        ProgramRig rig;
        EXPECT_EQ(rig.run({"-q", "-w", path}), 0) << tail.size() << " " << rig.files.standard_error;
        // The first tail makes 200 + 16 = 216 bytes. A reader that took the Ctrl-Z as the end of a
        // text would stop at 200.
        EXPECT_EQ(rig.programmer.writes_stored(), int(bytes.size())) << tail.size();
        for (size_t cell = 0; cell < bytes.size(); ++cell) ASSERT_EQ(rig.programmer.cell(int(cell)), uint8_t(bytes[cell]));
    }
}

TEST(BatchOperations, FillWritesEveryCellAndReadsItBack) {
    ProgramRig rig;
    // The value is given in lower case and comes back in the result line as 5A, so both cases must
    // be accepted.
    EXPECT_EQ(rig.run({"-f", "5a"}), 0);
    EXPECT_EQ(rig.files.standard_output, "filled 2048 cells with 5A\n");
    EXPECT_EQ(rig.programmer.writes_stored(), 2048);
    for (int cell = 0; cell < 2048; ++cell) ASSERT_EQ(rig.programmer.cell(cell), 0x5A);
    EXPECT_TRUE(rig.programmer.violations().empty());
}

TEST(BatchOperations, TheReadyLimitAndTheBreakKeyEndWithTheirLinesAndStatuses) {
    ProgramRig rig;
    // The ready wait has a limit, so a programmer that does not answer ends the run with a fault
    // line and does not hang it.
    rig.programmer.set_never_ready();
    EXPECT_EQ(rig.run({"-f", "00"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: PROGRAMMER NOT READY, CHECK CABLE AND POWER.\n");
    EXPECT_EQ(rig.files.standard_output, "");
    EXPECT_EQ(rig.keyboard.transcript, "");  // the operator's terminal is not used

    ProgramRig broken;
    broken.port.at_each_access = [&] {
        // 5000 accesses are well inside the blank check's 2048 cells. A check that was broken off
        // proves nothing about the chip, so it must not print a result.
        if (broken.port.trace.size() == 5000) platform::note_break(255);
    };
    EXPECT_EQ(broken.run({"-b"}), 255);
    EXPECT_EQ(broken.files.standard_error, "earom-sim: ^C\n");
    EXPECT_EQ(broken.files.standard_output, "");
}

// The chip is blank and the check itself succeeds, but the answer did not reach its reader. The
// status has to be 1, because a script would take 0 as a result that was delivered.
TEST(BatchOperations, AResultThatCannotBeWrittenIsAFatalFault) {
    ProgramRig rig;
    rig.files.standard_output_error = 28;  // ENOSPC
    EXPECT_EQ(rig.run({"-b"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot write the result to standard output: No space left on device\n");
}

// The load file is opened before the port is used, so a wrong name costs nothing on the chip's
// side.
TEST(BatchOperations, AFileThatCannotBeReadIsNamed) {
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-v", "no/such.hex"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot open no/such.hex: No such file or directory\n");
    EXPECT_TRUE(rig.port.trace.empty());
}

TEST(BatchOperations, FormatAndOffsetReachTheLoadFile) {
    const TempFolder folder;
    image::ChipImage chip;
    chip.cells[0] = 0x11;
    // The first and the last cell are set, so a shift by even one address would push one of them
    // off the chip or into the wrong place.
    chip.cells[0x7FF] = 0x22;
    // With F800h added, the last cell lands on F800h + 7FFh = FFFFh, the highest address that fits
    // a record's 16 bits.
    const std::string path = folder.write("high.hex", image::write_intel_hex(chip, 0xF800));
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-v", path}), 1);  // without the offset its addresses lie past the chip
    EXPECT_EQ(rig.files.standard_error,
              path + ":1: address 0xF800 is past the chip (0x0 to 0x7FF); nothing was compared\n");
    rig.files.standard_output.clear();
    // The offset is taken from the file's addresses, so F800h becomes cell 0. Here it is written
    // without 0x and further down with it; both spellings mean the same value.
    EXPECT_EQ(rig.run({"-w", path, "--offset=F800", "-F", "ihex"}), 0);
    EXPECT_EQ(rig.programmer.cell(0), 0x11);
    EXPECT_EQ(rig.programmer.cell(0x7FF), 0x22);
    const std::string back = (folder.path() / "back.bin").string();
    // The name ends in .bin, but --format must win over the ending. The next line compares the
    // bytes with the first Intel HEX file.
    EXPECT_EQ(rig.run({"-r", back, "--format=ihex", "--offset=0xF800"}), 0);
    EXPECT_EQ(fakes::read_file(back), fakes::read_file(path));
}

// A file that gives no cell is refused like an empty one, by a write and a
// verify alike, before the port is touched.
TEST(BatchOperations, AFileOfNoDataRecordIsRefused) {
    // The second file does have a record of type 00, but with a count of 0, so it gives no cell
    // and counts as no data. The last one has an ending that tells nothing and starts with an
    // empty line.
    const struct {
        const char* name;
        const char* content;
    } files[] = {
        {"end.hex", ":00000001FF\r\n"},
        {"empty-data.hex", ":0000000000\n:00000001FF\n"},
        {"end.s19", "S0030000FC\nS9030000FC\n"},
        {"end.dat", "\n:00000001FF\n"},  // found from the content
    };
    for (const auto& f : files) {
        // Each operation has its own closing words, since a verify would not have written anything
        // in any case.
        for (const auto& [option, spared] : {std::pair{"-w", "nothing was written"}, std::pair{"-v", "nothing was compared"}}) {
            const TempFolder folder;
            const std::string path = folder.write(f.name, f.content);
            ProgramRig rig;
            EXPECT_EQ(rig.run({option, path}), 1) << f.name << option;
            EXPECT_EQ(rig.files.standard_error, path + ": no data record; " + spared + "\n") << f.name << option;
            EXPECT_EQ(rig.files.standard_output, "") << f.name;
            EXPECT_TRUE(rig.port.trace.empty()) << f.name;
        }
    }
}

TEST(BatchOperations, OnlyChangedWithEveryCellRightSaysNothingWasWritten) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"-w", COUNTER}), 0);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-u", "-w", COUNTER}), 0);
    EXPECT_EQ(rig.files.standard_output, "all 256 bytes already held their value; nothing written\n");
    // Still the 256 of the first run: the second one added none.
    EXPECT_EQ(rig.programmer.writes_stored(), 256);
}

// With --offset a difference names the file's address as well as the chip's.
TEST(BatchOperations, AVerifyAtAnOffsetGivesTheFilesAddressToo) {
    const TempFolder folder;
    image::ChipImage chip;
    chip.cells[0x101] = 0x01;
    chip.given[0x101] = true;
    const std::string path = folder.write("high.hex", image::write_intel_hex(chip, 0xF800));
    ProgramRig rig;
    // The rest of the chip and the file are FF on both sides, so this is the one cell that
    // differs.
    rig.programmer.set_cell(0x101, 0x00);
    EXPECT_EQ(rig.run({"--offset=F800", "-v", path}), 3);
    // 101h + F800h = F901h, the address as it stands in the file. 00 against 01 differs in bit 0
    // alone, where the chip reads 0. A count of one takes the singular: "differs" and "reads".
    EXPECT_EQ(rig.files.standard_output, "101: chip 00, file 01 (file address F901)\n1 of 2048 bytes differs\n"
                                         "bits: 0 read 1 where the file has 0, 1 reads 0 where the file has 1\n");
}

// A raw image is never sent to a terminal; the text formats are.
TEST(BatchOperations, ARawImageIsNotWrittenToATerminal) {
    ProgramRig rig;
    rig.files.standard_output_is_terminal = true;
    EXPECT_EQ(rig.run({"-F", "bin", "-r", "-"}), 1);
    EXPECT_EQ(rig.files.standard_error,
              "earom-sim: a raw image is not written to a terminal; redirect standard output, or give -F ihex\n");
    EXPECT_EQ(rig.files.standard_output, "");
    EXPECT_TRUE(rig.port.trace.empty());

    // The same rig, so standard output is still a terminal. Intel HEX is text and goes through
    // without an option.
    EXPECT_EQ(rig.run({"-r", "-"}), 0);
    EXPECT_EQ(rig.files.standard_output.substr(0, 11), ":10000000FF");

    ProgramRig piped;
    EXPECT_EQ(piped.run({"-F", "bin", "-r", "-"}), 0);
    // Exactly the 2048 cells: no line end and no result line may be mixed into a raw image.
    EXPECT_EQ(piped.files.standard_output, std::string(2048, '\xFF'));
}

// A file's name in a fault or a result line shows its control bytes, line
// ends and escapes as \xNN: no name can split a line or drive the terminal.
TEST(BatchOperations, FileNamesInLinesShowControlBytesByTheirValue) {
    const TempFolder folder;
    // A line feed, an ESC sequence that clears the screen and a carriage return, all of them legal
    // in a file name here. The folder's own path has none, so it is shown as it is.
    const std::string name = "a\nb\x1B[2J\r.hex";
    const std::string shown = (folder.path() / "a\\x0Ab\\x1B[2J\\x0D.hex").string();
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-v", (folder.path() / name).string()}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot open " + shown + ": No such file or directory\n");

    // 01 and 11 add up to 12h, so the checksum should be EE and the EF there is wrong.
    const std::string bad = folder.write(name, ":0100000011EF\n");
    rig.files.standard_error.clear();
    EXPECT_EQ(rig.run({"-w", bad}), 1);
    EXPECT_EQ(rig.files.standard_error, shown + ":1: bad checksum; nothing was written\n");

    rig.files.standard_error.clear();
    EXPECT_EQ(rig.run({"-r", bad}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: " + shown + " exists; give --force to replace it\n");

    const std::string good = folder.write(name, fakes::read_file(COUNTER));
    EXPECT_EQ(rig.run({"-w", good}), 0);
    EXPECT_EQ(rig.run({"--force", "-r", good}), 0);
    // Standard output was not cleared in this test, so it holds the lines of the two runs that
    // succeeded, and the three refused runs added nothing to it.
    EXPECT_EQ(rig.files.standard_output,
              "wrote 256 bytes from " + shown + ", every byte read back\nread 2048 cells into " + shown + "\n");
}

// The progress line: on standard error when it is a terminal, rewritten in
// place and removed at the end; never with --quiet, never on standard output.
TEST(BatchOperations, ProgressOnlyOnATerminalAndNotWhenQuiet) {
    ProgramRig rig;
    rig.files.standard_error_is_terminal = true;
    EXPECT_EQ(rig.run({"-f", "00"}), 0);
    const std::string& progress = rig.files.standard_error;
    // Found at position 0: the drawing starts with a carriage return, and nothing is printed
    // before it.
    EXPECT_EQ(progress.find("\rfill 0/2048 cells 0% -:-- left"), 0u);
    EXPECT_NE(progress.find("\rfill 1024/2048 cells 50% "), std::string::npos);
    // The last drawing comes at 31 x 64 = 1984 cells. That is 96.9% and shows as 96, so the share
    // is cut and not rounded.
    EXPECT_NE(progress.find("\rfill 1984/2048 cells 96% 0:"), std::string::npos);
    int drawings = 0;
    for (size_t at = progress.find("\rfill"); at != std::string::npos; at = progress.find("\rfill", at + 1)) ++drawings;
    // One drawing for each 64 cells, from 0 to 1984, makes 32. Drawing at every cell would send
    // far more text than an eye can follow.
    EXPECT_EQ(drawings, 2048 / 64);
    const std::string last = progress.substr(progress.rfind("\rfill") + 1);
    // The line is overwritten with blanks and the cursor put back in the first column, so later
    // text starts on a clean row.
    EXPECT_EQ(progress.substr(progress.size() - 3), "  \r") << "removed at the end";
    EXPECT_EQ(progress.find('\n'), std::string::npos);
    EXPECT_EQ(rig.files.standard_output, "filled 2048 cells with 00\n");

    ProgramRig quiet;
    quiet.files.standard_error_is_terminal = true;
    EXPECT_EQ(quiet.run({"-q", "-f", "00"}), 0);
    EXPECT_EQ(quiet.files.standard_error, "");
    ProgramRig piped;
    EXPECT_EQ(piped.run({"-f", "00"}), 0);
    EXPECT_EQ(piped.files.standard_error, "");
}

// In a window narrower than the line, the line is cut one column short of
// the width: a line that wrapped would leave its first row behind each time.
TEST(BatchOperations, TheProgressLineIsCutToTheWindowsWidth) {
    ProgramRig rig;
    rig.files.standard_error_is_terminal = true;
    rig.files.standard_error_columns = 20;
    EXPECT_EQ(rig.run({"-f", "00"}), 0);
    const std::string& progress = rig.files.standard_error;
    // 19 characters, one less than the 20 columns: "fill 1024/2048 cells" loses its last letter.
    EXPECT_NE(progress.find("\rfill 1024/2048 cell\r"), std::string::npos) << progress.substr(0, 200);
    // Measures each piece between two carriage returns, the blanks that remove the line included,
    // since those would wrap just as well. The step is at = next, and npos ends the loop after the
    // last piece.
    for (size_t at = progress.find('\r'); at != std::string::npos;) {
        const size_t next = progress.find('\r', at + 1);
        const size_t length = (next == std::string::npos ? progress.size() : next) - at - 1;
        EXPECT_LE(length, 19u) << progress.substr(at, 40);
        at = next;
    }
}

// The stability check reads every cell in two passes: each pass counts its cells.
TEST(BatchOperations, TheStabilityProgressCountsTheCellsOfEachPass) {
    ProgramRig rig;
    rig.files.standard_error_is_terminal = true;
    EXPECT_EQ(rig.run({"--stability=2"}), 0);
    const std::string& progress = rig.files.standard_error;
    EXPECT_EQ(progress.find("\rstability 1 0/2048 cells 0% -:-- left"), 0u) << progress.substr(0, 80);
    EXPECT_NE(progress.find("\rstability 1 1984/2048 cells 96% "), std::string::npos);
    // The second pass starts again from 0, and its time left is unknown again until it has some
    // cells behind it.
    EXPECT_NE(progress.find("\rstability 2 0/2048 cells 0% -:-- left"), std::string::npos);
    EXPECT_NE(progress.find("\rstability 2 1024/2048 cells 50% "), std::string::npos);
    // 4096 would be the total of both passes taken together.
    EXPECT_EQ(progress.find("4096"), std::string::npos);
}

// Several whole reads count the cells of each read, as the stability check's passes do.
TEST(BatchOperations, TheProgressOfSeveralReadsCountsTheCellsOfEachRead) {
    ProgramRig rig;
    rig.files.standard_error_is_terminal = true;
    EXPECT_EQ(rig.run({"--checksum", "--reads=3"}), 0);
    const std::string& progress = rig.files.standard_error;
    EXPECT_EQ(progress.find("\rchecksum 1 0/2048 cells 0% -:-- left"), 0u) << progress.substr(0, 80);
    EXPECT_NE(progress.find("\rchecksum 2 1024/2048 cells 50% "), std::string::npos);
    EXPECT_NE(progress.find("\rchecksum 3 1984/2048 cells 96% "), std::string::npos);
    // 6144 is 3 x 2048, the total if the three reads were counted as one.
    EXPECT_EQ(progress.find("6144"), std::string::npos);
    // One read keeps its plain line.
    ProgramRig once;
    once.files.standard_error_is_terminal = true;
    EXPECT_EQ(once.run({"--checksum"}), 0);
    EXPECT_EQ(once.files.standard_error.find("\rchecksum 0/2048 cells 0% -:-- left"), 0u);
}

TEST(BatchOperations, ProgressGivesWayToAFaultLine) {
    ProgramRig rig;
    rig.files.standard_error_is_terminal = true;
    // Cell 100 is 064h, and bit 0 always reads 0, so FF comes back as FE. It lies past the first
    // 64 cells, so the progress line has been drawn before the fault.
    rig.programmer.stick_bits(100, 0x01, 0x00);
    EXPECT_EQ(rig.run({"-f", "FF"}), 1);
    const std::string& error = rig.files.standard_error;
    const std::string fault = "earom-sim: cell 0x064 reads back 0xFE, wrote 0xFF\n";
    // The subtractions below are unsigned and would wrap on a text shorter than the fault line.
    ASSERT_GE(error.size(), fault.size());
    EXPECT_EQ(error.substr(error.size() - fault.size()), fault);
    EXPECT_EQ(error[error.size() - fault.size() - 1], '\r');  // the line was removed first
}

TEST(MenuFill, ShowsItsProgressOnTheFullScreenOnlyAndRemovesIt) {
    for (const bool full_screen : {true, false}) {
        ProgramRig rig;
        rig.keyboard.full_screen = full_screen;
        bool seen_half = false;
        // The progress line is removed at the end, so the final screen cannot show it. Each shown
        // screen is searched instead, and seen_half stays true once the line has been found.
        rig.keyboard.at_each_show = [&](const SCREEN_IMAGE& screen) {
            for (int row = 1; row <= SCREEN_ROWS; ++row) {
                seen_half = seen_half || fakes::row_text(screen, row).rfind("fill 1024/2048 cells 50% ", 0) == 0;
            }
        };
        rig.keyboard.line("D").line("5A");
        // Q is added when the program asks for a line and no key is left, that is after D and 5A
        // have been used up. The fill is then over and the run can end from the menu.
        rig.keyboard.at_each_line_read = [&] {
            if (rig.keyboard.keys_left() == 0) rig.keyboard.line("Q");
        };
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(seen_half, full_screen);
        if (!full_screen) EXPECT_EQ(rig.keyboard.transcript.find("cells"), std::string::npos) << "plain lines never carry it";
        // The last cell has the value, so the fill ran to its end with the progress line and
        // without it.
        EXPECT_EQ(rig.programmer.cell(2047), 0x5A);
    }
}

}  // namespace

// Every read-back compare sees each data line on its own: the cell at 10h has
// one bit stuck, and the value written there has that bit the other way.
TEST(ReadBackCompare, EveryDataLineStuckAtZeroOrOneEndsAWriteAFillAndAMenuBurn) {
    enum class Operation { WRITE, FILL, MENU_BURN };
    const TempFolder folder;
    for (const Operation operation : {Operation::WRITE, Operation::FILL, Operation::MENU_BURN}) {
        for (int bit = 0; bit < 8; ++bit) {
            for (const bool stuck_at_one : {false, true}) {
                const uint8_t line = uint8_t(1u << bit);
                // Bit 3 as an example: line is 08h. Stuck at 1, F7h is written and FFh comes back;
                // stuck at 0, 08h is written and 00h comes back. In both cases the two bytes
                // differ in that one bit, so a compare that missed a single line would let its
                // round pass.
                const uint8_t value = stuck_at_one ? uint8_t(~line) : line;
                const uint8_t back = stuck_at_one ? 0xFF : 0x00;
                const std::string name = "operation " + std::to_string(int(operation)) + ", bit " +
                                         std::to_string(bit) + (stuck_at_one ? " stuck at 1" : " stuck at 0");
                const std::string path = folder.write("cell.hex", fakes::hex_record(0x10, {value}) + "\r\n" +
                                                                      fakes::end_record() + "\r\n");
                // A new rig for each round, so that no stuck bit from an earlier one is left in
                // the chip.
                ProgramRig rig;
                rig.programmer.stick_bits(0x10, stuck_at_one ? 0x00 : line, stuck_at_one ? line : 0x00);
                const std::string wrote = "cell 0x010 reads back 0x" + std::string(back ? "FF" : "00") + ", wrote 0x";
                // Room for two hex digits and the closing NUL. The same text serves as the fill's
                // argument and as the end of the expected line.
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", value);
                switch (operation) {
                    case Operation::WRITE:
                        EXPECT_EQ(rig.run({"-q", "-w", path}), 1) << name;
                        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + wrote + digits + "\n") << name;
                        break;
                    // The fill starts at cell 0, but the cells before 10h work, so the first fault
                    // is still the one at 10h.
                    case Operation::FILL:
                        EXPECT_EQ(rig.run({"-q", "-f", digits}), 1) << name;
                        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + wrote + digits + "\n") << name;
                        break;
                    case Operation::MENU_BURN:
                        // The Q is there for a burn that wrongly succeeds: the program would then
                        // go back to the menu and quit with another status and last line, and the
                        // test would fail without waiting for input.
                        rig.keyboard.line("A").line(path).line("Q");
                        EXPECT_EQ(rig.run(), 1) << name;
                        EXPECT_EQ(lines_of(rig.keyboard.transcript).back(), "TRY AGAIN, BAD EAROM WRITE !!!!!!!!!")
                            << name;
                        break;
                }
                // No round may print a success line, and the menu's own text goes to the
                // keyboard's transcript.
                EXPECT_EQ(rig.files.standard_output, "") << name;
            }
        }
    }
}
