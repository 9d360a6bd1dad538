// earom-sim's own path in-process (RUN_EAROM_SIM through the rig), on the
// virtual clock: the chip image of --chip, the FAULTs of --chip-fault, a
// trace asked for by a settings line, and a bench of several chips whose
// children run on the rig's clock and files; the bench's rounds of --repeat
// on their own, with rounds made up by the test.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "batch/bench_run.h"
#include "seam/backends.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

struct Folder {
    TempFolder folder;
    std::string file = folder.write("a.hex", fakes::hex_record(0x100, {0xA5, 0x5A, 0x0F}) + "\n" +
                                                 fakes::end_record() + "\n");
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }
};

TEST(ProgrammerWiring, ChipAndChipFaultReachTheRigsBoardAndItsImage) {
    const Folder f;
    ProgramRig rig;
    EXPECT_EQ(rig.run({"--chip=" + f.path("c.img"), "--chip-fault=stuck:101:1:0", "-q", "-w", f.file}), 1);
    EXPECT_EQ(rig.files.standard_output, "");
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cell 0x101 reads back 0x58, wrote 0x5A\n");
    const std::string cells = fakes::read_file(f.path("c.img"));
    ASSERT_EQ(cells.size(), 2048u);
    // The cell holds what was written; its stuck bit is in the reading.
    EXPECT_EQ(cells.substr(0xFF, 4), "\xFF\xA5\x5A\xFF");
}

TEST(ProgrammerWiring, AFaultThatDoesNotParseIsAUsageErrorBeforeThePortIsTouched) {
    const Folder f;
    ProgramRig rig;
    EXPECT_EQ(rig.run({"--chip=" + f.path("c.img"), "--chip-fault=stuck:800:1:0", "-b"}), 2);
    EXPECT_EQ(rig.files.standard_error.rfind("earom-sim: ", 0), 0u) << rig.files.standard_error;
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_FALSE(std::filesystem::exists(f.path("c.img")));
}

// On the virtual clock a trace is exact: two runs give the same bytes.
TEST(ProgrammerWiring, ASettingsLinesTraceIsWrittenInProcessAndExact) {
    const Folder f;
    std::filesystem::create_directory(f.folder.path() / "earom");
    std::string traces[2];
    for (std::string& trace : traces) {
        const std::string path = f.path("run.trace");
        f.folder.write("earom/earom.conf", "trace = " + path + "\n");
        const SettingsPlaces places{f.folder.path().string(), ""};
        ProgramRig rig;
        rig.settings_places = &places;
        EXPECT_EQ(rig.run({"-q", "--set=10=AB"}), 0) << rig.files.standard_error;
        EXPECT_EQ(rig.files.standard_output, "set 1 cell from 0x010, every byte read back\n");
        EXPECT_EQ(rig.programmer.cell(0x10), 0xAB);
        trace = fakes::read_file(path);
        std::filesystem::remove(path);
    }
    EXPECT_GT(traces[0].size(), 100u);
    EXPECT_EQ(traces[0], traces[1]);
}

// The children of a bench are forked from the test, each on its copy of the
// rig's clock: a bench of two runs in milliseconds.
TEST(ProgrammerWiring, ABenchRunsInProcessEachChildOnItsOwnBoard) {
    const Folder f;
    ProgramRig rig;
    const std::string log = f.path("run.jsonl");
    EXPECT_EQ(rig.run({"--chip=" + f.path("c1.img"), "--chip=" + f.path("c2.img"), "--chip-fault=stuck:101:1:0", "-q",
                       "-w", f.file, "--log=" + log}),
              1);
    EXPECT_EQ(rig.files.standard_output, f.path("c1.img") + ": wrote 3 bytes from " + f.file + ", every byte read back\n");
    EXPECT_EQ(rig.files.standard_error, f.path("c2.img") + ": earom-sim: cell 0x101 reads back 0x58, wrote 0x5A\n");
    std::istringstream lines(fakes::read_file(log));
    std::string first;
    std::string second;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second));
    EXPECT_EQ(nlohmann::json::parse(first)["result"], "good");
    EXPECT_EQ(nlohmann::json::parse(second)["cells_written"], 1);
    EXPECT_EQ(nlohmann::json::parse(second)["message"], "cell 0x101 reads back 0x58, wrote 0x5A");
    EXPECT_EQ(fakes::read_file(f.path("c1.img")).substr(0x100, 3), "\xA5\x5A\x0F");
    // The rig's own board was not the children's.
    EXPECT_TRUE(rig.port.trace.empty());
}

// A result of one chip that cannot be written fails every chip of the round.
TEST(ProgrammerWiring, ABenchsResultThatCannotBeWrittenFailsTheRound) {
    const Folder f;
    ProgramRig rig;
    rig.files.standard_output_error = EPIPE;
    EXPECT_EQ(rig.run({"--chip=" + f.path("c1.img"), "--chip=" + f.path("c2.img"), "-q", "-b"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: cannot write the result to standard output: Broken pipe\n");
}

// A break key or an ending signal that comes after a round's children have
// ended, before the next chip is asked for, ends a --repeat run there.
TEST(ProgrammerWiring, ABreakBetweenRoundsEndsARepeatRunWithoutTheQuestion) {
    for (const int late : {0, int{BREAK_KEY_STATUS}, 143}) {
        ProgramRig rig;
        batch::BenchPlan plan;
        plan.program_name = "earom-sim";
        plan.names = {ShownName("c1.img")};
        plan.log_entries = {batch::LogEntry{}};
        plan.repeat = true;
        int asked = 0;
        plan.ask_for_next_chip = [&](int) {
            ++asked;
            return batch::NextChip{false, 0};
        };
        int rounds = 0;
        int status = -1;
        rig.call([&] {
            status = batch::run_bench(plan, [&](const auto&, const auto&) {
                ++rounds;
                if (late != 0) platform::note_break(late);
                return batch::RoundEnded{{batch::ChildEnded{DONE_STATUS}}, 0};
            });
        });
        EXPECT_EQ(rounds, 1) << late;
        EXPECT_EQ(asked, late == 0 ? 1 : 0) << late;
        // As at the question: the chips' status after the break key, the signal's after SIGTERM.
        EXPECT_EQ(status, late == 143 ? 143 : DONE_STATUS) << late;
        EXPECT_EQ(rig.files.standard_output, "1 chip: 1 good, 0 not\n") << late;
    }
}

}  // namespace
