// A bench of chips on build/earom-sim as a child process, on the real clock:
// several --chip images burned at once, one failing among them, the log's
// lines, the ending signals passed to every programmer, --repeat's rounds
// and the progress lines on a real terminal (tmux).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"
#include "tests/support/tmux_pane.h"

using fakes::build_dir;
using fakes::run_child_signalled;
using fakes::TempFolder;
using nlohmann::json;

namespace {

std::string sim() { return build_dir() + "/earom-sim"; }

#define NEEDS_TMUX()                                                                                   \
    do {                                                                                               \
        if (!fakes::TmuxPane::available()) GTEST_SKIP() << "tmux is not installed: apt-get install tmux"; \
    } while (0)

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<json> log_lines(const std::string& path) {
    std::vector<json> lines;
    std::istringstream stream(fakes::read_file(path));
    for (std::string line; std::getline(stream, line);) lines.push_back(json::parse(line));
    return lines;
}

// The processes whose command line holds the text (the children of a run
// name its folder): none may outlive the run.
int processes_naming(const std::string& text) {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string command((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (command.find(text) != std::string::npos) ++count;
    }
    closedir(proc);
    return count;
}

struct Bench {
    TempFolder folder;
    std::string file = folder.write("a.hex", fakes::hex_record(0x100, {0xA5, 0x5A, 0x0F}) + "\n" +
                                                 fakes::end_record() + "\n");
    std::string log = (folder.path() / "run.jsonl").string();
    std::string chip(int n) const { return (folder.path() / ("c" + std::to_string(n) + ".img")).string(); }
    std::vector<std::string> with_chips(int count, std::vector<std::string> words) const {
        std::vector<std::string> all = {sim()};
        for (int n = 1; n <= count; ++n) all.push_back("--chip=" + chip(n));
        all.insert(all.end(), words.begin(), words.end());
        return all;
    }
};

TEST(BenchExecutable, FourChipsAreBurnedAtOnceEachLineWithItsProgrammer) {
    const Bench bench;
    const fakes::ChildRun run =
        run_child_signalled(bench.with_chips(4, {"-q", "-w", bench.file, "--log=" + bench.log}), 0, 0, 60000);
    EXPECT_EQ(run.status, 0) << run.error_output;
    std::vector<std::string> expected;
    for (int n = 1; n <= 4; ++n) {
        expected.push_back(bench.chip(n) + ": wrote 3 bytes from " + bench.file + ", every byte read back");
    }
    EXPECT_EQ(sorted_lines(run.output), expected);
    EXPECT_EQ(run.error_output, "");
    const std::vector<json> lines = log_lines(bench.log);
    ASSERT_EQ(lines.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
        const json& line = lines[static_cast<size_t>(n - 1)];
        EXPECT_EQ(line["programmer"], bench.chip(n));  // in the order given
        EXPECT_EQ(line["result"], "good");
        EXPECT_EQ(line["cells_written"], 3);
        EXPECT_EQ(line["chip_sha1"], lines[0]["chip_sha1"]);
        const std::string cells = fakes::read_file(bench.chip(n));
        ASSERT_EQ(cells.size(), 2048u);
        EXPECT_EQ(cells.substr(0xFF, 5), "\xFF\xA5\x5A\x0F\xFF");
    }
}

// A programmer's name prefixes its lines shown, as every name is: an image
// named with an escape and a carriage return drives no terminal.
TEST(BenchExecutable, EachLinesPrefixShowsItsProgrammersNameEscaped) {
    const Bench bench;
    const std::string odd = (bench.folder.path() / "c\x1B[2J\r.img").string();
    const std::string shown = (bench.folder.path() / "c\\x1B[2J\\x0D.img").string();
    bench.folder.write("c\x1B[2J\r.img", "not a chip image");
    const fakes::ChildRun run =
        run_child_signalled({sim(), "--chip=" + odd, "--chip=" + bench.chip(2), "-q", "-b"}, 0, 0, 60000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, bench.chip(2) + ": blank: all 2048 cells hold FF\n");
    EXPECT_EQ(run.error_output.rfind(shown + ": earom-sim: chip image " + shown + ": holds 16 bytes", 0), 0u)
        << run.error_output;
}

TEST(BenchExecutable, AChipThatFailsLeavesTheOthersAndTheStatusIsTheWorst) {
    const Bench bench;
    bench.folder.write("c3.img", "not a chip image");  // refused: not 2048 bytes
    const fakes::ChildRun run =
        run_child_signalled(bench.with_chips(4, {"-q", "-w", bench.file, "--log=" + bench.log}), 0, 0, 60000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sorted_lines(run.output).size(), 3u) << run.output;
    EXPECT_EQ(run.output.find(bench.chip(3)), std::string::npos);
    EXPECT_EQ(run.error_output.rfind(bench.chip(3) + ": earom-sim: chip image " + bench.chip(3), 0), 0u)
        << run.error_output;
    const std::vector<json> lines = log_lines(bench.log);
    ASSERT_EQ(lines.size(), 4u);
    for (int n : {1, 2, 4}) EXPECT_EQ(lines[static_cast<size_t>(n - 1)]["result"], "good");
    EXPECT_EQ(lines[2]["programmer"], bench.chip(3));
    EXPECT_EQ(lines[2]["result"], "failed");
    EXPECT_EQ(lines[2]["status"], 1);
    EXPECT_EQ(lines[2]["message"].get<std::string>().rfind("chip image " + bench.chip(3), 0), 0u) << lines[2];
}

TEST(BenchExecutable, AStuckBitFailsItsOwnChipAloneWithItsReadBackMessage) {
    const Bench bench;
    // The fault follows the --chip it is for: the second of four.
    const fakes::ChildRun run = run_child_signalled(
        {sim(), "--chip=" + bench.chip(1), "--chip=" + bench.chip(2), "--chip-fault=stuck:101:1:0",
         "--chip=" + bench.chip(3), "--chip=" + bench.chip(4), "-q", "-w", bench.file, "--log=" + bench.log},
        0, 0, 60000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sorted_lines(run.output).size(), 3u) << run.output;
    EXPECT_EQ(run.output.find(bench.chip(2)), std::string::npos) << run.output;
    EXPECT_EQ(run.error_output, bench.chip(2) + ": earom-sim: cell 0x101 reads back 0x58, wrote 0x5A\n");
    const std::vector<json> lines = log_lines(bench.log);
    ASSERT_EQ(lines.size(), 4u);
    for (int n : {1, 3, 4}) {
        EXPECT_EQ(lines[static_cast<size_t>(n - 1)]["result"], "good");
        EXPECT_EQ(lines[static_cast<size_t>(n - 1)]["status"], 0);
    }
    EXPECT_EQ(lines[1]["programmer"], bench.chip(2));
    EXPECT_EQ(lines[1]["result"], "failed");
    EXPECT_EQ(lines[1]["status"], 1);
    EXPECT_EQ(lines[1]["message"], "cell 0x101 reads back 0x58, wrote 0x5A");
}

TEST(BenchExecutable, AChipThatDiffersAmongGoodOnesGivesStatus3) {
    const Bench bench;
    ASSERT_EQ(run_child_signalled({sim(), "--chip=" + bench.chip(2), "-q", "-w", bench.file}, 0, 0, 30000).status, 0);
    const fakes::ChildRun run = run_child_signalled(bench.with_chips(3, {"-q", "-v", bench.file}), 0, 0, 60000);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.output.find(bench.chip(2) + ": all 3 bytes match\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(bench.chip(1) + ": 3 of 3 bytes differ\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(bench.chip(1) + ": 100: chip FF, file A5\n"), std::string::npos) << run.output;
}

TEST(BenchExecutable, SigtermStopsEveryProgrammerAndEachLogsItsEnd) {
    const Bench bench;
    const fakes::ChildRun run =
        run_child_signalled(bench.with_chips(4, {"-q", "--fill=00", "--log=" + bench.log}), SIGTERM, 1500, 20000);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 143) << run.error_output;
    EXPECT_EQ(processes_naming(bench.folder.path().string()), 0);
    const std::vector<json> lines = log_lines(bench.log);
    ASSERT_EQ(lines.size(), 4u);
    for (const json& line : lines) {
        EXPECT_EQ(line["status"], 143);
        EXPECT_EQ(line["message"], "ended by SIGTERM");
        EXPECT_EQ(line["chip_sha1"], nullptr);
    }
}

TEST(BenchExecutable, RepeatWithoutAControllingTerminalIsAUsageError) {
    const Bench bench;
    const fakes::ChildRun run = run_child_signalled(
        {"/usr/bin/setsid", "-w", sim(), "--chip=" + bench.chip(1), "--repeat", "-w", bench.file}, 0, 0, 20000);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error_output,
              "earom-sim: --repeat needs a controlling terminal (/dev/tty) to ask for the next chip: No such device "
              "or address\nTry 'earom-sim --help' for more information.\n");
    EXPECT_FALSE(std::filesystem::exists(bench.chip(1)));
}

TEST(BenchExecutable, RepeatRunsThreeRoundsFromOneReadingOfTheFile) {
    NEEDS_TMUX();
    const Bench bench;
    fakes::TmuxPane pane(120, 20);
    ASSERT_TRUE(pane.started());
    const std::string out = (bench.folder.path() / "out").string();
    // The file goes after the first round: the later ones burn it from memory.
    pane.run(sim() + " --chip=" + bench.chip(1) + " --repeat --log=" + bench.log + " -w " + bench.file +
             " </dev/null >" + out + "; echo status=$?");
    ASSERT_TRUE(pane.wait_for("chip 1 done; insert the next chip and press Enter, or q and Enter to end")) << pane.picture();
    std::filesystem::remove(bench.file);
    pane.press({"Enter"});
    ASSERT_TRUE(pane.wait_for("chip 2 done;")) << pane.picture();
    pane.type("x");
    pane.press({"Enter"});
    ASSERT_TRUE(pane.wait_for("Enter alone for the next chip, or q and Enter to end")) << pane.picture();
    pane.press({"Enter"});
    ASSERT_TRUE(pane.wait_for("chip 3 done;")) << pane.picture();
    pane.type("q");
    pane.press({"Enter"});
    ASSERT_TRUE(pane.wait_for("status=0")) << pane.picture();
    const std::string line = "wrote 3 bytes from " + bench.file + ", every byte read back\n";
    EXPECT_EQ(fakes::read_file(out), line + line + line + "3 chips: 3 good, 0 not\n");
    EXPECT_EQ(log_lines(bench.log).size(), 3u);
}

TEST(BenchExecutable, TheBreakKeyAtTheQuestionEndsWithTheCountAndTheChipsStatus) {
    NEEDS_TMUX();
    const Bench bench;
    bench.folder.write("c1.img", std::string(2048, '\0'));
    fakes::TmuxPane pane(120, 20);
    ASSERT_TRUE(pane.started());
    pane.run(sim() + " --chip=" + bench.chip(1) + " --chip=" + bench.chip(2) + " --repeat -q -b; echo status=$?");
    ASSERT_TRUE(pane.wait_for("chip 1 done;", 30000)) << pane.picture();
    pane.press({"C-c"});
    ASSERT_TRUE(pane.wait_for("status=3")) << pane.picture();
    EXPECT_TRUE(pane.wait_for("2 chips: 1 good, 1 not", 0)) << pane.picture();
}

TEST(BenchExecutable, EachProgrammerHasItsProgressLineOnATerminal) {
    NEEDS_TMUX();
    const Bench bench;
    fakes::TmuxPane pane(100, 12);
    ASSERT_TRUE(pane.started());
    pane.run(sim() + " --chip=" + bench.chip(1) + " --chip=" + bench.chip(2) + " --fill=00; echo status=$?");
    ASSERT_TRUE(pane.wait_for(bench.chip(2) + ": fill ")) << pane.picture();
    EXPECT_TRUE(pane.wait_for(bench.chip(1) + ": fill ", 0)) << pane.picture();
    pane.press({"C-c"});
    ASSERT_TRUE(pane.wait_for("status=255")) << pane.picture();
    EXPECT_FALSE(pane.wait_for(" cells ", 0)) << pane.picture();
    EXPECT_EQ(processes_naming(bench.folder.path().string()), 0);
}

}  // namespace
