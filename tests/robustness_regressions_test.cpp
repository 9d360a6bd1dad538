// Faults that the fuzz targets found, each kept here once it was mended.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::hex_record;
using fakes::lowest_free_descriptor;
using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// A fatal report inside a pass ended the run with the record file still open,
// so a process that runs the program many times ran out of descriptors.
TEST(Regression, ARunEndedByAFatalReportInAPassLeavesNoFileOpen) {
    TempFolder folder;
    const std::string bad = folder.write("bad.hex", hex_record(0, {1, 2}) + "\r\n:0100000001\r\n");
    const std::string past_chip = folder.write("past.hex", hex_record(0x7FF, {1, 2}) + "\r\n");
    const int free_descriptor = lowest_free_descriptor();
    for (const std::string& path : {bad, past_chip}) {
        ProgramRig burn;
        EXPECT_EQ(burn.run({path}), 1) << path;
        EXPECT_EQ(lowest_free_descriptor(), free_descriptor) << "burn of " << path;

        ProgramRig verify;
        verify.keyboard.line("B").line(path);
        EXPECT_EQ(verify.run(), 1) << path;
        EXPECT_EQ(lowest_free_descriptor(), free_descriptor) << "verify of " << path;
    }
    ProgramRig read_error;
    read_error.files.read_script.push_back({EIO, 0});
    EXPECT_EQ(read_error.run({bad}), 5);
    EXPECT_EQ(lowest_free_descriptor(), free_descriptor) << "read error";
}

// A record file whose line never ends was read for ever: the reading looked
// at no break, so Ctrl-C and SIGTERM were noted and never acted on. The break
// is now looked at before each read of the file: a FIFO whose writer sends a
// line that it never ends is left at once. /dev/zero, a line that never ends
// of a file that never ends, is refused once 16 MiB of it are read.
TEST(Regression, TheBreakKeyAndSigtermEndAPassReadingALineThatNeverEnds) {
    const std::string program = fakes::build_dir() + "/earom-sim";
    TempFolder folder;
    const struct {
        const char* signal;
        int status;
    } cases[] = {{"INT", 255}, {"TERM", 143}};
    for (const auto& c : cases) {
        const std::string fifo = (folder.path() / (std::string("line-") + c.signal)).string();
        // The program takes the shell's place, so the signal is not ignored
        // as it is for a shell's background command.
        // The writer keeps the line open far past the time limit: only a
        // break looked at during the wait for its bytes ends the run in time.
        const std::string writer = fifo + ".writer";
        const std::string script = "mkfifo \"$1\" && (printf ':10000000' && exec sleep 60) > \"$1\" 2>/dev/null & "
                                   "echo $! > \"$2\"; sleep 0.2; "
                                   "(sleep 0.5; kill -" + std::string(c.signal) + " $$) & exec \"$0\" \"$1\"";
        const fakes::ChildRun run = fakes::run_child({"/bin/sh", "-c", script, program, fifo, writer}, "", 20000);
        const pid_t writer_pid = std::atoi(fakes::read_file(writer).c_str());
        if (writer_pid > 0) ::kill(writer_pid, SIGKILL);
        EXPECT_FALSE(run.timed_out) << c.signal;
        EXPECT_EQ(run.status, c.status) << c.signal << "\n" << run.output;
        // "^C" marks the break key only; SIGTERM's status says what happened.
        const std::string ending = c.status == 255 ? "READING JEDEC INPUT RECORD ......\n^C\n" : "READING JEDEC INPUT RECORD ......\n";
        ASSERT_GE(run.output.size(), ending.size());
        EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending) << run.output;
    }
    const fakes::ChildRun zeros = fakes::run_child({program, "/dev/zero"}, "", 20000);
    EXPECT_FALSE(zeros.timed_out);
    EXPECT_EQ(zeros.status, 1) << zeros.output;
    EXPECT_NE(zeros.output.find("READING JEDEC INPUT RECORD ......\nTHE FILE IS LONGER THAN 16 MB, TOO LONG FOR A "
                                "RECORD FILE.\nNothing was written to the chip.\n"),
              std::string::npos)
        << zeros.output;
}

}  // namespace
