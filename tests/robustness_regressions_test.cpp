// Faults that the fuzz targets found, each kept here once it was mended.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::hex_record;
using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// The descriptor the next open would get: a run that leaves a file open moves it.
int lowest_free_descriptor() {
    const int descriptor = ::dup(2);
    if (descriptor >= 0) ::close(descriptor);
    return descriptor;
}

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
    EXPECT_EQ(read_error.run({"/proc/self/mem"}), 5);
    EXPECT_EQ(lowest_free_descriptor(), free_descriptor) << "read error";
}

}  // namespace
