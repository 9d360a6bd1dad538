// build/earom-sim's command line as a child process, on the real clock: the
// chip kept in a file across runs and across SIGKILL, a read ended by SIGTERM,
// refused chip images, and the progress line on a real terminal (tmux).
#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/intel_hex.h"
#include "tests/support/child_process.h"
#include "tests/support/records.h"
#include "tests/support/tmux_pane.h"

using fakes::build_dir;
using fakes::run_child_signalled;
using fakes::TempFolder;

namespace {

// Runs the built programs as child processes and checks the exit status, the two output streams
// and the files left on disk. The simulated chip's cells pass from one run to the next through the
// image file named by --chip, so the order of the runs within a test matters: a write first, then
// the verify or the undo that depends on it. A signal and its delay are passed to
// run_child_signalled where a run must be cut short, and zeros where it must end by itself. The
// progress tests run a shell command in a tmux pane instead and read the screen. The examples/
// paths are relative, so the tests need a working directory that holds them.
std::string sim() { return build_dir() + "/earom-sim"; }

// A directory is iterated in no fixed order, so the names are sorted to give the same list each
// time.
std::vector<std::string> files_in(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BatchExecutable, WriteVerifyReadRoundTripAcrossRunsWithChip) {
    const TempFolder folder;
    const std::string chip = "--chip=" + (folder.path() / "chip.img").string();
    // Four bytes at 7F0h lie in the last 16 cells of the chip, so the backup must reach its last
    // record to show them.
    const std::string small = folder.write("small.hex", fakes::hex_record(0x7F0, {1, 2, 3, 4}) + "\n" + fakes::end_record() + "\n");

    fakes::ChildRun run = run_child_signalled({sim(), chip, "-w", small}, 0, 0, 20000);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(run.output, "wrote 4 bytes from " + small + ", every byte read back\n");
    // The image holds the whole chip, though the run wrote just four cells.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "chip.img"), 2048u);

    run = run_child_signalled({sim(), chip, "--verify", small}, 0, 0, 20000);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(run.output, "all 4 bytes match\n");

    const std::string backup = (folder.path() / "backup.hex").string();
    // A whole read takes a while on the real clock: at 256 reads in 1.3 s, 2048 cells need some 10
    // s, hence the longer limit.
    run = run_child_signalled({sim(), chip, "-q", "--read=" + backup}, 0, 0, 60000);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(run.output, "read 2048 cells into " + backup + "\n");
    EXPECT_EQ(run.error_output, "");
    const std::string text = fakes::read_file(backup);
    // Count 10h, address 07F0, type 00, then the four bytes and the unwritten cells as FF. The
    // search stops before the checksum.
    EXPECT_NE(text.find(":1007F00001020304FFFFFFFFFFFFFFFFFFFFFFFF"), std::string::npos);

    run = run_child_signalled({sim(), chip, "-b"}, 0, 0, 60000);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "not blank: 4 cells differ from FF, the first at 0x7F0\n");
}

// The journal's old cells first (256 reads, 1.3 s), then the writes: killed
// part-way through those, the next run names the run cut short and --undo
// puts back what it wrote.
TEST(BatchExecutable, AChipKeptInAFileKeepsEveryCellWrittenBeforeSigkillAndUndoPutsThemBack) {
    const TempFolder folder;
    const std::string image = (folder.path() / "chip.img").string();
    const std::string counter = "examples/counter.hex";
    // The kill must land among the writes. With 1.3 s spent on the journal's reads, 2600 ms leaves
    // about 1.3 s of writing, which at some 16 ms a byte is about 80 of the 256 cells. A change in
    // the pace of reads or writes moves that point, and this delay must follow it.
    const fakes::ChildRun run = run_child_signalled({sim(), "--chip=" + image, "-w", counter}, SIGKILL, 2600, 20000);
    EXPECT_EQ(run.status, 128 + SIGKILL);
    const std::string cells = fakes::read_file(image);
    // The loops below index up to cell 2047, so a shorter image has to end the test here.
    ASSERT_EQ(cells.size(), 2048u);
    // Cells 0 to written - 1 hold the file's bytes, the rest are still blank.
    const image::LoadResult file = image::read_intel_hex(fakes::read_file(counter), 0);
    ASSERT_FALSE(file.fault);
    // The image was read into cells before this run, so the counts below describe what the kill
    // left.
    const fakes::ChildRun verify = run_child_signalled({sim(), "--chip=" + image, "-v", counter}, 0, 0, 20000);
    // A cell whose byte is FF looks the same written or not (counter.hex has
    // one, at 24h): written may count it when the kill came just before it.
    int written = 0;
    while (written < 256 && uint8_t(cells[size_t(written)]) == file.image.cells[size_t(written)]) ++written;
    // These bounds show that the kill came during the writes: not before they had got going, and
    // not after the last of the 256.
    EXPECT_GT(written, 10);
    EXPECT_LT(written, 256);
    for (int cell = written; cell < 2048; ++cell) ASSERT_EQ(uint8_t(cells[size_t(cell)]), 0xFF) << cell;
    int differ = 0;
    // An unwritten cell holds FF, so it differs unless the file has FF there too. With written at
    // 80, the FF at 24h is already behind and differ is 256 - 80 = 176.
    for (int cell = written; cell < 256; ++cell) differ += file.image.cells[size_t(cell)] != 0xFF;
    EXPECT_EQ(verify.status, 3);
    EXPECT_NE(verify.output.find(std::to_string(differ) + " of 256 bytes differ"), std::string::npos)
        << verify.output;
    // Its first line; the mark of the cell in flight may be missing.
    const std::string said = "earom-sim: the last run on " + image + " (--write=" + counter + " of ";
    // rfind with position 0 looks at the start alone, so this asks whether the text begins with
    // said.
    EXPECT_EQ(verify.error_output.rfind(said, 0), 0u) << verify.error_output;
    const size_t after = verify.error_output.find(") was cut short after ");
    // Without this stop a missing text would give npos, and npos + 22 would wrap round to a
    // position inside the message.
    ASSERT_NE(after, std::string::npos) << verify.error_output;
    // The searched text is 22 characters long, so the number starts right after it, and stoi stops
    // at the blank that follows the digits.
    const int marked = std::stoi(verify.error_output.substr(after + 22));
    // Take a kill just before 24h is written: 36 cells are done, but the blank cell there equals
    // the file's FF and written becomes 37. The mark then says 36, or 35 if the last cell's mark
    // is missing, which is written - 2.
    const bool last_looks_blank = file.image.cells[size_t(written - 1)] == 0xFF;
    EXPECT_TRUE(marked == written || marked == written - 1 || (last_looks_blank && marked == written - 2))
        << verify.error_output;
    EXPECT_NE(verify.error_output.find(" of 256 cells; earom-sim --undo puts them back\n"), std::string::npos);

    const fakes::ChildRun undo = run_child_signalled({sim(), "--chip=" + image, "-q", "--undo"}, 0, 0, 20000);
    EXPECT_EQ(undo.status, 0) << undo.error_output;
    EXPECT_EQ(undo.error_output, "");
    // The file's FF cells among them held it before.
    int changed = 0;
    // A cell whose new byte is FF was FF before as well, so undo has nothing to put back there and
    // its count leaves that cell out.
    for (int cell = 0; cell < written; ++cell) changed += file.image.cells[size_t(cell)] != 0xFF;
    EXPECT_NE(undo.output.find(": put back " + std::to_string(changed) + " cells, every byte read back"),
              std::string::npos)
        << undo.output;
    EXPECT_EQ(fakes::read_file(image), std::string(2048, '\xFF'));
}

// After 2 s the read is well short of the 2048 cells. The status is 128 + 15, as a shell reports a
// SIGTERM.
TEST(BatchExecutable, AReadEndedBySigtermLeavesNoFileAndEndsWith143) {
    const TempFolder folder;
    const std::string path = (folder.path() / "backup.hex").string();
    const fakes::ChildRun run = run_child_signalled({sim(), "--read", path}, SIGTERM, 2000, 20000);
    EXPECT_EQ(run.status, 143);
    EXPECT_EQ(run.output, "");
    // The message is evaluated on a failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(files_in(folder).empty()) << files_in(folder).front();
}

TEST(BatchExecutable, AnEndingSignalWhileAFifoWaitsForItsWriterEndsWithItsStatus) {
    const TempFolder folder;
    const std::string fifo = (folder.path() / "records.hex").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody opens the FIFO for writing: the open waits until the signal.
    for (const auto& [operation, signal_number] :
         {std::pair{"--write=", SIGTERM}, std::pair{"--verify=", SIGHUP}}) {
        // The two rounds must end with 128 + 15 = 143 and 128 + 1 = 129. A child that stayed in
        // the open would run into the 10 s limit and set timed_out.
        const fakes::ChildRun run = run_child_signalled({sim(), operation + fifo}, signal_number, 500, 10000);
        EXPECT_FALSE(run.timed_out) << operation;
        EXPECT_EQ(run.status, 128 + signal_number) << operation << run.error_output;
        EXPECT_EQ(run.error_output, "") << operation;
        EXPECT_EQ(run.output, "") << operation;
    }
}

TEST(BatchExecutable, AChipImageOfAnotherSizeOrNoRegularFileIsRefusedWithOneLine) {
    const TempFolder folder;
    const std::string bytes(100, 'x');
    const std::string small = folder.write("small.img", bytes);
    fakes::ChildRun run = run_child_signalled({sim(), "--chip=" + small, "-b"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output, "earom-sim: chip image " + small +
                                    ": holds 100 bytes, not 2048; name a file of 2048 bytes, or a new name for a "
                                    "blank chip\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(fakes::read_file(small), bytes);

    // One byte too many, and its first 2048 bytes would make a perfectly good blank chip, so the
    // size has to match exactly. The fill with 00 would show in the file if the image were taken.
    const std::string longer_bytes(2049, '\xFF');
    const std::string longer = folder.write("longer.img", longer_bytes);
    run = run_child_signalled({sim(), "--chip=" + longer, "-f", "00"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output, "earom-sim: chip image " + longer +
                                    ": holds 2049 bytes, not 2048; name a file of 2048 bytes, or a new name for a "
                                    "blank chip\n");
    EXPECT_EQ(fakes::read_file(longer), longer_bytes);

    run = run_child_signalled({sim(), "--chip=" + folder.path().string()}, 0, 0, 10000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output, "earom-sim: chip image " + folder.path().string() +
                                    ": not a regular file; name a file of 2048 bytes, or a new name\n");
}

// A new chip image that cannot be written whole (here a file size limit of
// 1 KiB) is refused and removed, not left half-made for the next run to take.
TEST(BatchExecutable, AChipImageWhoseCreationFailsIsNotLeftBehind) {
    const TempFolder folder;
    const std::string image = (folder.path() / "new.img").string();
    // An ignored signal stays ignored across exec, so the write past the limit fails with EFBIG
    // and the process is not killed by SIGXFSZ. The shell takes the two words after the script as
    // $0 and $1, and exec makes the status and the error output the program's own.
    const fakes::ChildRun run = run_child_signalled(
        {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" --chip=\"$1\" -f 00", sim(), image}, 0, 0, 10000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_output.rfind("earom-sim: chip image " + image + ": " + std::strerror(EFBIG), 0), 0u)
        << run.error_output;
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1) << run.error_output;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "neither the image nor a temporary file is left";
}

TEST(BatchExecutable, UsageErrorsHelpAndVersionTouchNothing) {
    fakes::ChildRun run = run_child_signalled({sim(), "--fill=1FF"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_output,
              "earom-sim: option '--fill' needs a hexadecimal byte 00 to FF, not '1FF'\n"
              "Try 'earom-sim --help' for more information.\n");
    EXPECT_EQ(run.output, "");
    // This one run uses the earom program, which must refuse the option while it reads the command
    // line, before any chip is involved.
    run = run_child_signalled({build_dir() + "/earom", "--chip=x.img", "-b"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_output,
              "earom: option '--chip' is for earom-sim only (the simulated chip)\n"
              "Try 'earom --help' for more information.\n");
    run = run_child_signalled({sim(), "--help"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Usage: earom-sim [OPTION]... [FILE]\n", 0), 0u);
    run = run_child_signalled({sim(), "-V"}, 0, 0, 10000);
    EXPECT_EQ(run.status, 0);
    // The test stops at the name, so a new version number does not break it.
    EXPECT_EQ(run.output.rfind("earom-sim ", 0), 0u);
}

// A usage error opens none of the files that the run names: a trace, a chip
// image and a --read target are neither created nor emptied.
TEST(BatchExecutable, AUsageErrorCreatesAndEmptiesNoFile) {
    const std::vector<std::string> errors = {"--fill=1FF", "--no-such-option", "--offset=G"};
    for (const std::string& error : errors) {
        for (const bool exist : {false, true}) {
            const TempFolder folder;
            const std::string trace = (folder.path() / "trace.txt").string();
            const std::string chip = (folder.path() / "chip.img").string();
            const std::string target = (folder.path() / "cells.hex").string();
            if (exist) {
                folder.write("trace.txt", "old trace\n");
                // 5Ah differs from a blank cell's FF, so an image made anew would be noticed.
                folder.write("chip.img", std::string(2048, '\x5A'));
                folder.write("cells.hex", "old cells\n");
            }
            // The faulty option comes last: a program that opened each file as it met its option
            // would have touched the three by then.
            const fakes::ChildRun run =
                run_child_signalled({sim(), "--trace=" + trace, "--chip=" + chip, "-r", target, error}, 0, 0, 10000);
            EXPECT_EQ(run.status, 2) << error << run.error_output;
            if (exist) {
                EXPECT_EQ(fakes::read_file(trace), "old trace\n") << error;
                EXPECT_EQ(fakes::read_file(chip), std::string(2048, '\x5A')) << error;
                EXPECT_EQ(fakes::read_file(target), "old cells\n") << error;
                // A default-made iterator is the end of the directory. Three entries mean that no
                // temporary file or other extra was left beside the old ones.
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << error;
            } else {
                EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << error;
            }
        }
    }
}

TEST(BatchExecutable, NoProgressThroughAPipeAndStandardOutputHoldsOnlyResults) {
    const fakes::ChildRun run = run_child_signalled({sim(), "-v", "examples/counter-patched.hex"}, 0, 0, 20000);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.error_output, "");
    // A new chip: every byte of the file differs, one result line each.
    EXPECT_EQ(run.output.rfind("000: chip FF, file 03\n", 0), 0u);
    // 255 and not 256, because the file's byte at 24h is FF and equals a blank cell.
    EXPECT_NE(run.output.find("\n255 of 256 bytes differ\n"), std::string::npos) << run.output;
}

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test's own
// body. The do-while makes it one statement that takes a semicolon.
#define NEEDS_TMUX()                                                                                   \
    do {                                                                                               \
        if (!fakes::TmuxPane::available()) GTEST_SKIP() << "tmux is not installed: apt-get install tmux"; \
    } while (0)

TEST(BatchExecutable, ProgressOnATerminalIsRewrittenInPlaceAndRemoved) {
    NEEDS_TMUX();
    const TempFolder folder;
    fakes::TmuxPane pane(80, 10);
    ASSERT_TRUE(pane.started());
    const std::string out = (folder.path() / "out").string();
    // Standard output goes to a file, so the pane shows the progress line alone. The typed command
    // contains status=$? and not status=0, so the wait below cannot match the echoed command.
    pane.run(sim() + " -w examples/counter.hex > " + out + "; echo status=$?");
    EXPECT_TRUE(pane.wait_for("/256 cells ", 10000)) << pane.picture();
    EXPECT_TRUE(pane.wait_for("status=0", 20000)) << pane.picture();
    // A limit of 0 looks at the screen as it is now, after the run has ended.
    EXPECT_FALSE(pane.wait_for("/256 cells", 0)) << pane.picture();
    EXPECT_EQ(fakes::read_file(out), "wrote 256 bytes from examples/counter.hex, every byte read back\n");

    pane.run("clear; " + sim() + " -q -w examples/counter.hex > " + out + "; echo quiet=$?");
    const bool ended = pane.wait_for("quiet=0", 20000);
    EXPECT_TRUE(ended) << pane.picture();
    EXPECT_EQ(pane.picture().find("cells"), std::string::npos) << pane.picture();
}

// A chip image or a trace that cannot be opened is named with its control
// bytes as \xNN: a name never drives the terminal.
TEST(BatchExecutable, NamesThatCannotBeOpenedShowTheirControlBytesByValue) {
    // The slash puts each file in a directory that does not exist, so the open fails. The ESC
    // sequence [2J would clear a terminal if it were printed raw.
    const struct {
        std::string option;
        std::string line;
    } cases[] = {
        {"--chip=no\x1B[2J\n/c.img",
         "earom-sim: chip image no\\x1B[2J\\x0A/c.img: No such file or directory; name a file that can be read and "
         "written\n"},
        {"--trace=no\r\x07/t", "earom-sim: cannot write the trace no\\x0D\\x07/t: open: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const fakes::ChildRun run = fakes::run_child({sim(), c.option, "-f", "00"}, "", 10000, {}, true);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, c.line);
    }
}

// Ctrl-C during a read with its progress line on standard error: the line
// is removed (with the terminal's own "^C" echo after it), then one
// "earom-sim: ^C" stands alone on its row.
TEST(BatchExecutable, CtrlCDuringProgressLeavesOneMarkAlone) {
    NEEDS_TMUX();
    const TempFolder folder;
    fakes::TmuxPane pane(80, 10);
    ASSERT_TRUE(pane.started());
    const std::string out = (folder.path() / "out.hex").string();
    pane.run("clear; " + sim() + " -r " + out + "; echo status=$?");
    // The key has to come while cells are being read, so the test waits for the progress line
    // first.
    ASSERT_TRUE(pane.wait_for("/2048 cells ", 10000)) << pane.picture();
    pane.press({"C-c"});
    ASSERT_TRUE(pane.wait_for("status=255", 10000)) << pane.picture();
    const std::vector<std::string> rows = pane.rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "earom-sim: ^C"), rows.end()) << pane.picture();
    EXPECT_EQ(pane.picture().find("cells"), std::string::npos) << pane.picture();
    // A blank after ^C would mean that the terminal's echo was left standing with part of the old
    // line behind it.
    EXPECT_EQ(pane.picture().find("^C ") , std::string::npos) << pane.picture();
}

}  // namespace
