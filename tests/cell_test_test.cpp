// --cell-test on the simulated programmer and the virtual clock: each cell
// fault class (a bit stuck at 0 or 1, a bit that cannot rise or fall, a bit
// coupled to another, two addresses on one cell) at the first, a middle and
// the last cell, in a low and a high bit, is named with its class and cell;
// a good chip passes in the time the cost stated; the chip reads as before
// wherever the fault lets it hold its cells again, and where not, the last
// line names the cells it could not put back. The question before the first
// write, the dry run, and the break key in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/cell_test.h"
#include "batch/go_on_prompt.h"
#include "hardware/earom_cells.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"
#include "tests/support/tmux_pane.h"

using fakes::ProgramRig;
using fakes::plan_faults;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a program reads of every cell (a stuck bit shows here, not in the storage).
std::vector<int> chip_as_read(ProgramRig& rig) {
    std::vector<int> cells;
    rig.call([&] {
        for (int address = 0; address < 2048; ++address) cells.push_back(READ_EAROM(address));
    });
    return cells;
}

std::string hex3(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03X", value);
    return text;
}

struct Row {
    std::vector<std::string> faults;
    std::string finding;  // the fault's line
    int faulty;           // cells
    // A cell whose bit cannot go back: the put-back names it.
    int not_put_back = -1;
    // The cell and its value before the test (-1: the erased chip as it is).
    int cell = -1;
    int holds = 0;
};

std::vector<Row> every_cell_fault_class() {
    std::vector<Row> rows;
    for (const int cell : {0x000, 0x400, 0x7FF}) {
        const std::string c = hex3(cell);
        for (const int bit : {0, 7}) {
            const std::string b = std::to_string(bit);
            const std::string named = c + " bit " + b + ": ";
            rows.push_back({{"stuck:" + c + ":" + b + ":0"}, named + "stuck at 0", 1});
            rows.push_back({{"stuck:" + c + ":" + b + ":1"}, named + "stuck at 1", 1});
            // Erased, the bit starts at 1; it falls at the first write and never rises again.
            rows.push_back({{"transition:" + c + ":" + b + ":rise"}, named + "cannot rise", 1, cell});
            // It must start at 0 to be told from stuck at 1.
            rows.push_back({{"transition:" + c + ":" + b + ":fall"}, named + "cannot fall", 1, cell, cell, 0x00});
            // A neighbour in the same row of the array, another bit of the same cell, and one far away.
            const int neighbour = cell == 0x7FF ? 0x7FE : cell + 1;
            const int other = 7 - bit;
            rows.push_back({{"coupling:" + hex3(neighbour) + ":" + std::to_string(other) + ":" + c + ":" + b},
                            named + "coupled to " + hex3(neighbour) + " bit " + std::to_string(other), 1});
            rows.push_back({{"coupling:" + c + ":" + std::to_string((bit + 3) % 8) + ":" + c + ":" + b},
                            named + "coupled to " + c + " bit " + std::to_string((bit + 3) % 8), 1});
            const int far = cell < 0x400 ? cell + 0x23 : cell - 0x23;
            rows.push_back({{"coupling:" + hex3(far) + ":" + b + ":" + c + ":" + b},
                            named + "coupled to " + hex3(far) + " bit " + b, 1});
        }
    }
    rows.push_back({{"decoder:000:001"}, "000 and 001: one cell", 2});
    rows.push_back({{"decoder:400:600"}, "400 and 600: one cell", 2});
    rows.push_back({{"decoder:7FF:3FF"}, "3FF and 7FF: one cell", 2});
    rows.push_back({{"decoder:200:2A5"}, "200 and 2A5: one cell", 2});
    return rows;
}

TEST(CellTest, EachFaultClassIsNamedWithItsCellAndTheChipPutBackWhereItCanBe) {
    for (const Row& row : every_cell_fault_class()) {
        SCOPED_TRACE(row.faults[0]);
        ProgramRig rig;
        if (row.holds >= 0 && row.cell >= 0 && row.holds != 0xFF) rig.programmer.set_cell(row.cell, uint8_t(row.holds));
        plan_faults(rig, row.faults);
        const std::vector<int> before = chip_as_read(rig);
        ASSERT_EQ(rig.run({"--cell-test", "--yes", "-q"}), 3) << rig.files.standard_output << rig.files.standard_error;
        const std::vector<std::string> lines = lines_of(rig.files.standard_output);
        ASSERT_GE(lines.size(), 3u) << rig.files.standard_output;
        EXPECT_EQ(lines[0], row.finding) << rig.files.standard_output;
        EXPECT_EQ(lines[lines.size() - 2], std::to_string(row.faulty) + " of 2048 cells faulty") << rig.files.standard_output;
        const std::string& put_back = lines.back();
        if (row.not_put_back >= 0) {
            EXPECT_NE(put_back.find("could not put back " + hex3(row.not_put_back) + " "), std::string::npos) << put_back;
        } else {
            EXPECT_EQ(put_back.rfind("put back ", 0), 0u) << put_back;
            EXPECT_EQ(put_back.find("could not"), std::string::npos) << put_back;
            EXPECT_EQ(chip_as_read(rig), before);
        }
        EXPECT_EQ(rig.files.standard_error, "");
        EXPECT_TRUE(rig.programmer.violations().empty());
    }
}

TEST(CellTest, AGoodChipPassesInTheTimeItsCostStatedAndIsPutBack) {
    ProgramRig rig;
    for (int address = 0; address < 256; ++address) rig.programmer.set_cell(address, uint8_t(address * 7 + 3));
    const auto before = fakes::chip_of(rig);
    const uint64_t start = rig.clock.now_us();
    ASSERT_EQ(rig.run({"--cell-test", "--yes", "-q"}), 0) << rig.files.standard_error;
    // The test leaves every cell holding 0F, the last background: a cell
    // that held 0F before needs no write back.
    const int held_0f = int(std::count(before.begin(), before.end(), 0x0F));
    ASSERT_EQ(held_0f, 1);
    EXPECT_EQ(rig.files.standard_output,
              "all 2048 cells pass March C- with 4 backgrounds\nput back 2047 cells, every byte read back\n");
    EXPECT_EQ(fakes::chip_of(rig), before);
    // 20 writes a cell and the put-back's one.
    EXPECT_EQ(rig.programmer.writes_stored(), 20 * 2048 + 2048 - held_0f);
    // The stated time is the run's (its pauses and the chip's write cycles) within 1 %.
    const double run_us = double(rig.clock.now_us() - start);
    EXPECT_NEAR(run_us / double(batch::cell_test_floor_us()), 1.0, 0.01);
    EXPECT_EQ(batch::cell_test_cost(),
              "writes every cell 20 times (40960 writes, about 11 min 38 s); the chip is put back afterwards");
}

TEST(CellTest, ADryRunStatesTheCostAndTouchesNothing) {
    ProgramRig rig;
    ASSERT_EQ(rig.run({"--cell-test", "--dry-run"}), 0);
    EXPECT_EQ(rig.files.standard_output, "would write every cell 20 times (40960 writes, about 11 min 38 s) and put the "
                                         "chip back afterwards; nothing written\n");
    EXPECT_TRUE(rig.port.trace.empty());
}

// The break key (or a signal) stops the test where it is; the chip is put
// back first, and the run ends with the break's status.
TEST(CellTest, TheBreakKeyAndTheSignalsStopItAndTheChipIsPutBack) {
    for (const int status : {255, 143, 129}) {
        SCOPED_TRACE(status);
        ProgramRig rig;
        for (int address = 0; address < 2048; ++address) rig.programmer.set_cell(address, uint8_t(address ^ 0x5A));
        const auto before = fakes::chip_of(rig);
        rig.clock.at(rig.clock.now_us() + 100'000'000, [status] { platform::note_break(status); });
        EXPECT_EQ(rig.run({"--cell-test", "--yes", "-q"}), status);
        EXPECT_EQ(fakes::chip_of(rig), before);
        const std::vector<std::string> lines = lines_of(rig.files.standard_output);
        ASSERT_EQ(lines.size(), 2u) << rig.files.standard_output;
        EXPECT_EQ(lines[0], "cell test stopped before its end: nothing is known of the cells");
        EXPECT_EQ(lines[1].rfind("put back ", 0), 0u);
        EXPECT_LT(rig.programmer.writes_stored(), 21 * 2048);
    }
}

// The question, answered on the terminal installed.
TEST(CellTest, TheQuestionGoesOnOnlyAtAYes) {
    const struct {
        std::vector<std::string> typed;  // lines
        bool yes;
    } answers[] = {{{"y"}, true}, {{"  YES "}, true}, {{""}, false}, {{"n"}, false}, {{"yep"}, false}};
    for (const auto& a : answers) {
        ProgramRig rig;
        for (const std::string& line : a.typed) rig.keyboard.line(line);
        batch::GoOn answer;
        rig.call([&] { answer = batch::ask_to_go_on(batch::cell_test_cost()); });
        EXPECT_EQ(answer.yes, a.yes) << a.typed[0];
        EXPECT_EQ(answer.ending_status, 0);
        EXPECT_EQ(rig.keyboard.transcript.rfind("writes every cell 20 times (40960 writes, about 11 min 38 s); the chip is "
                                                "put back afterwards. Go on? [y/N] ",
                                                0),
                  0u)
            << rig.keyboard.transcript;
    }
    ProgramRig rig;
    rig.keyboard.press_break(143);
    batch::GoOn answer;
    rig.call([&] { answer = batch::ask_to_go_on(batch::cell_test_cost()); });
    EXPECT_FALSE(answer.yes);
    EXPECT_EQ(answer.ending_status, 143);
}

// Without a terminal to ask on, only --yes lets it write.
TEST(CellTest, WithoutATerminalItIsAUsageErrorUnlessYesIsGiven) {
    const fakes::ChildRun run = fakes::run_child_signalled(
        {"/usr/bin/setsid", "-w", fakes::build_dir() + "/earom-sim", "--no-config", "--cell-test"}, 0, 0, 20000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error_output,
              "earom-sim: --cell-test asks on the controlling terminal (/dev/tty) before it writes, and there is none "
              "(No such device or address); give --yes to go on without asking\n"
              "Try 'earom-sim --help' for more information.\n");
}

// On a real terminal: the cost, the question, and nothing written at a no
// or at the break key.
TEST(CellTest, OnATerminalANoOrTheBreakKeyWritesNothing) {
    if (!fakes::TmuxPane::available()) GTEST_SKIP() << "no tmux";
    for (const char* key : {"n", "C-c"}) {
        SCOPED_TRACE(key);
        const fakes::TempFolder folder;
        const std::string image = (folder.path() / "chip.img").string();
        fakes::TmuxPane pane(140, 10);
        ASSERT_TRUE(pane.started());
        // A chip image is made at the first access to the chip.
        pane.run(fakes::build_dir() + "/earom-sim --no-config --chip=" + image + " --cell-test; echo status=$?");
        ASSERT_TRUE(pane.wait_for("the chip is put back afterwards. Go on? [y/N]")) << pane.picture();
        if (std::string(key) == "n") {
            pane.type("n");
            pane.press({"Enter"});
            ASSERT_TRUE(pane.wait_for("status=1")) << pane.picture();
        } else {
            pane.press({"C-c"});
            ASSERT_TRUE(pane.wait_for("status=255")) << pane.picture();
        }
        EXPECT_FALSE(std::filesystem::exists(image));
    }
}

}  // namespace
