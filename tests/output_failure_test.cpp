// An operator's output that takes no more ends the run at once, with one line
// on standard error and status 1, before any further cell is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "console/output_failure.h"
#include "console/screen.h"
#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::hex_record;
using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// Three records of four bytes at 000h, 010h and 020h, then the end record.
std::string three_records() {
    return hex_record(0x000, {1, 2, 3, 4}) + "\r\n" + hex_record(0x010, {5, 6, 7, 8}) + "\r\n" +
           hex_record(0x020, {9, 10, 11, 12}) + "\r\n" + fakes::end_record() + "\r\n";
}

TEST(OutputFailure, ABurnEndsAtTheLineThatCouldNotBeWrittenBeforeItsRecordReachesTheChip) {
    TempFolder folder;
    const std::string path = folder.write("three.hex", three_records());
    // The lines: two of start-up, then per record READING, JEDEC RECORD READ
    // IN AS and its echo. Line 11 is the third record's echo.
    const struct {
        int failing_line;
        int error;
        const char* reason;
        int cells;  // written before the end
    } cases[] = {
        {1, ENOSPC, "No space left on device", 0},
        {3, EIO, "Input/output error", 0},
        {8, EPIPE, "Broken pipe", 4},  // the second record's echo
        {11, EBADF, "Bad file descriptor", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing_line);
        ProgramRig rig;
        rig.keyboard.fail_output_at_line(c.failing_line, c.error);
        EXPECT_EQ(rig.run({path}), 1);
        EXPECT_EQ(rig.files.standard_error, std::string("earom-sim: write error on standard output: ") + c.reason + "\n");
        EXPECT_EQ(int(fakes::changed_cells(rig.programmer).size()), c.cells);
        EXPECT_EQ(rig.programmer.writes_stored(), c.cells);
        EXPECT_TRUE(rig.files.open_handles.empty());
    }
}

TEST(OutputFailure, TheLineNamesTheProgramByTheLastPartOfItsNameCutTo63Characters) {
    const std::string long_name(70, 'n');
    const struct {
        std::string invoked_as;
        std::string named;
    } cases[] = {
        {"/usr/local/bin/earom-sim", "earom-sim"},
        {"earom", "earom"},
        {"bin/" + long_name, long_name.substr(0, 63)},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        rig.keyboard.fail_output_at_line(1, ENOSPC);
        EXPECT_EQ(rig.call([&] {
            SET_PROGRAM_NAME(c.invoked_as.c_str());
            WRITE_LINE("text");
            END_IF_OUTPUT_FAILED();
        }),
                  1);
        EXPECT_EQ(rig.files.standard_error, c.named + ": write error on standard output: No space left on device\n");
    }
}

TEST(OutputFailure, APromptThatCouldNotBeWrittenEndsTheRunBeforeItsAnswerIsUsed) {
    const std::string PROMPT = "INPUT HEX DATA TO FILL EAROM WITH. ( TWO DIGITS MAX )\n";
    ProgramRig counting;
    counting.keyboard.line("D").line("5A").line("Q");
    ASSERT_EQ(counting.run(), 0);
    const std::string& t = counting.keyboard.transcript;
    const int prompt_line = int(std::count(t.begin(), t.begin() + long(t.find(PROMPT) + PROMPT.size()), '\n'));

    ProgramRig rig;
    rig.keyboard.line("D").line("5A").line("Q");
    rig.keyboard.fail_output_at_line(prompt_line, ENOSPC);
    EXPECT_EQ(rig.run(), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: write error on standard output: No space left on device\n");
    EXPECT_EQ(rig.programmer.writes_stored(), 0);
    EXPECT_EQ(rig.keyboard.keys_left(), 5u);  // 5A, Enter, Q, Enter
}

TEST(OutputFailure, AFullDiskOrAClosedOutputEndsTheProgramWithOneLineOnStandardError) {
    const struct {
        const char* redirection;
        const char* line;
    } cases[] = {
        {">/dev/full", "earom-sim: write error on standard output: No space left on device\n"},
        {">&-", "earom-sim: write error on standard output: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirection);
        const std::string script = std::string("exec \"$0\" examples/counter.hex ") + c.redirection;
        const fakes::ChildRun run = fakes::run_child({"/bin/sh", "-c", script, fakes::build_dir() + "/earom-sim"}, "",
                                                     20000, {}, true);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.line);  // only standard error reaches the test
    }
}

// Started without a standard output, the program must not let a file that it
// opens take the stream's number: its lines would go into the trace, the chip
// image or the backup being written (or to the printer-port device).
TEST(OutputFailure, AClosedOutputIsNotReplacedByAFileThatTheProgramOpens) {
    fakes::TempFolder folder;
    const std::string dir = folder.path().string();
    folder.write("chip.img", std::string(2048, '\xFF'));
    const std::string script = "cd \"$1\" && exec \"$0\" --trace=trace.txt --chip=chip.img --read=backup.hex >&-";
    const fakes::ChildRun run =
        fakes::run_child({"/bin/sh", "-c", script, std::filesystem::absolute(fakes::build_dir() + "/earom-sim"), dir},
                         "", 60000, {}, true);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "earom-sim: cannot write the result to standard output: Bad file descriptor\n");
    const std::string backup = fakes::read_file(dir + "/backup.hex");
    EXPECT_EQ(backup.size(), 128u * 45 + 13) << backup.substr(backup.size() > 80 ? backup.size() - 80 : 0);
    EXPECT_EQ(backup.find("cells"), std::string::npos);
    EXPECT_TRUE(fakes::read_file(dir + "/chip.img") == std::string(2048, '\xFF'));
    const std::string trace = fakes::read_file(dir + "/trace.txt");
    EXPECT_EQ(trace.find("cells"), std::string::npos);
    EXPECT_NE(trace.find(" read data "), std::string::npos);
}

}  // namespace
