// The note after a whole read: where the chip reads as a line between the
// 8255 and the socket would make it read if it did not reach the socket,
// --read, --checksum and --dump (and their --reads) name that line and its 8255 pin on standard
// error, at no cost in writes and with the status unchanged; a chip of one
// value throughout, or one that shows no such pattern, gets no note.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "simulator/chip_fault_text.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::plan_faults;

namespace {

// Every cell a byte of its own drawing: no line's pattern by chance.
void load_varied(ProgramRig& rig) {
    std::minstd_rand random(11);
    for (int address = 0; address < 2048; ++address) rig.programmer.set_cell(address, uint8_t(random() >> 4));
}

const std::string CHECKS_IT = " may not reach the socket; earom --line-test checks it\n";

TEST(LineHint, AWholeReadThroughALineAtFaultEndsWithANoteNamingThatLineAndItsPin) {
    const struct {
        std::vector<std::string> faults;
        std::vector<std::string> operation;
        std::string note;  // after "earom-sim: note: "; empty for none
    } cases[] = {
        {{"address-stuck:A10:0"}, {"--read=-"},
         "cells 400-7FF repeat 000-3FF; if the chip should not hold that, A10 (8255 PC2, pin 16)" + CHECKS_IT},
        {{"address-stuck:A7:1"}, {"--checksum"},
         "cells 080-0FF repeat 000-07F, and so on up the chip; if the chip should not hold that, A7 (8255 PB7, pin "
         "25)" + CHECKS_IT},
        {{"address-open:A0"}, {"--dump"},
         "each odd cell repeats the even one below it; if the chip should not hold that, A0 (8255 PB0, pin 18)" +
             CHECKS_IT},
        {{"chip-data-stuck:D3:0"}, {"--checksum"},
         "bit 3 is 0 in every cell while the other bits vary; if the chip should not hold that, D3 (8255 PA3, pin "
         "1)" + CHECKS_IT},
        {{"chip-data-open:D6"}, {"--dump"},
         "bit 6 is 1 in every cell while the other bits vary; if the chip should not hold that, D6 (8255 PA6, pin "
         "38)" + CHECKS_IT},
        {{"address-open:A9", "address-stuck:A2:1"}, {"--checksum"},
         "the cells repeat across A2 and A9 (each cell with one of them set repeats the one without); if the chip "
         "should not hold that, A2 (8255 PB2, pin 20) and A9 (8255 PC1, pin 15) may not reach the socket; earom "
         "--line-test checks them\n"},
        // The voted image of several whole reads.
        {{"address-stuck:A10:0"}, {"--checksum", "--reads=3"},
         "cells 400-7FF repeat 000-3FF; if the chip should not hold that, A10 (8255 PC2, pin 16)" + CHECKS_IT},
        // Two bits at one level: no more the mark of one line.
        {{"chip-data-stuck:D0:1", "chip-data-stuck:D7:0"}, {"--checksum"}, ""},
        {{}, {"--checksum"}, ""},
        {{}, {"--read=-"}, ""},
        {{"stuck:1A3:1:0"}, {"--dump"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation[0] + (c.faults.empty() ? "" : " " + c.faults[0]));
        ProgramRig rig;
        load_varied(rig);
        plan_faults(rig, c.faults);
        EXPECT_EQ(rig.run(c.operation), 0);
        EXPECT_EQ(rig.files.standard_error, c.note.empty() ? "" : "earom-sim: note: " + c.note);
        EXPECT_FALSE(rig.files.standard_output.empty());
        EXPECT_EQ(rig.programmer.write_pulses(), 0);
    }
}

// The read into a file, with its own line first.
TEST(LineHint, TheNoteFollowsTheLineOfARead) {
    ProgramRig rig;
    load_varied(rig);
    plan_faults(rig, {"address-stuck:A10:0"});
    const fakes::TempFolder folder;
    const std::string file = (folder.path() / "x.hex").string();
    EXPECT_EQ(rig.run({"--read=" + file}), 0);
    EXPECT_EQ(rig.files.standard_output, "read 2048 cells into " + file + "\n");
    EXPECT_EQ(rig.files.standard_error.rfind("earom-sim: note: cells 400-7FF repeat 000-3FF; ", 0), 0u)
        << rig.files.standard_error;
}

// A chip of one value reads the same through every line fault, and a nearly
// erased one holds several bits at 1 in every cell: nothing to say.
TEST(LineHint, AChipOfOneValueOrANearlyErasedOneGetsNoNote) {
    for (const char* fault : {"address-stuck:A10:0", "chip-data-stuck:D3:0", "address-short:A1:A2"}) {
        ProgramRig rig;
        plan_faults(rig, {fault});
        EXPECT_EQ(rig.run({"--checksum"}), 0) << fault;
        EXPECT_EQ(rig.files.standard_error, "") << fault;
    }
    ProgramRig rig;
    rig.programmer.set_cell(5, 0x26);
    EXPECT_EQ(rig.run({"--checksum"}), 0);
    EXPECT_EQ(rig.files.standard_error, "");
}

}  // namespace
