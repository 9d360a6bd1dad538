// A bench of chips on build/earom-sim as a child process, on the real clock:
// several --chip images burned at once, one failing among them, the log's
// lines, the ending signals passed to every programmer, --repeat's rounds
// and the progress lines on a real terminal (tmux).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// The command line of the process whose /proc folder is given; empty for one
// that ended meanwhile (reading its cmdline then fails with ESRCH).
std::string command_line_of(const std::string& folder) {
    std::ifstream file(folder + "/cmdline");
    try {
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return "";
    }
}

// The processes whose command line holds the text (the children of a run
// name its folder): none may outlive the run.
int processes_naming(const std::string& text) {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (command_line_of(std::string("/proc/") + entry->d_name).find(text) != std::string::npos) ++count;
    }
    closedir(proc);
    return count;
}

// Each process whose command line holds the text, with its parent.
std::vector<std::pair<pid_t, pid_t>> processes_and_parents(const std::string& text) {
    std::vector<std::pair<pid_t, pid_t>> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (command_line_of(folder).find(text) == std::string::npos) continue;
        // "PID (NAME) STATE PPID ...": the name ends at the last parenthesis.
        const std::string stat = fakes::read_file(folder + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        processes.emplace_back(static_cast<pid_t>(std::stol(entry->d_name)), parent);
    }
    closedir(proc);
    std::sort(processes.begin(), processes.end());
    return processes;
}

// The processes naming the text whose parent is that process, by their ids.
std::vector<pid_t> children_of(pid_t parent, const std::string& text) {
    std::vector<pid_t> children;
    for (const auto& [pid, its_parent] : processes_and_parents(text)) {
        if (its_parent == parent) children.push_back(pid);
    }
    return children;
}

// Waits (at most limit_ms) until the condition holds; whether it did.
template <class Condition> bool within_ms(int limit_ms, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A run started in the background, its standard output and error in files.
struct Started {
    pid_t pid = -1;
    std::string output;
    std::string errors;
    int wait() const {
        int raw = 0;
        if (waitpid(pid, &raw, 0) != pid) return -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
};

Started start(const std::vector<std::string>& arguments, const std::string& folder) {
    Started run{-1, folder + "/stdout", folder + "/stderr"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Every cell a fill of 00 left is 00 or still FF: no cell half written.
bool holds_whole_cells_of_a_fill(const std::string& image) {
    const std::string cells = fakes::read_file(image);
    if (cells.size() != 2048) return false;
    return std::all_of(cells.begin(), cells.end(), [](char c) { return c == '\0' || c == '\xFF'; });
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

// q in either case, with blanks around it, or the end of the terminal's
// input (Ctrl-D) ends the rounds after the first chip.
TEST(BenchExecutable, TheNextChipQuestionEndsAtQOrTheEndOfItsInput) {
    NEEDS_TMUX();
    const struct {
        const char* answer;  // typed, then Enter; nullptr: Ctrl-D
    } answers[] = {{"Q"}, {"  q "}, {nullptr}};
    for (const auto& a : answers) {
        const Bench bench;
        fakes::TmuxPane pane(120, 20);
        ASSERT_TRUE(pane.started());
        const std::string out = (bench.folder.path() / "out").string();
        pane.run(sim() + " --no-config --chip=" + bench.chip(1) + " --repeat -q -w " + bench.file + " >" + out +
                 "; echo status=$?");
        ASSERT_TRUE(pane.wait_for("chip 1 done; insert the next chip")) << pane.picture();
        if (a.answer != nullptr) {
            pane.type(a.answer);
            pane.press({"Enter"});
        } else {
            pane.press({"C-d"});
        }
        ASSERT_TRUE(pane.wait_for("status=0")) << pane.picture();
        EXPECT_EQ(fakes::read_file(out),
                  "wrote 3 bytes from " + bench.file + ", every byte read back\n1 chip: 1 good, 0 not\n")
            << (a.answer ? a.answer : "Ctrl-D");
    }
}

// A round ended by the break key or SIGTERM is the last: the question is not asked.
TEST(BenchExecutable, RepeatAsksNoMoreAfterTheBreakKeyOrSigterm) {
    NEEDS_TMUX();
    {
        const Bench bench;
        fakes::TmuxPane pane(120, 20);
        ASSERT_TRUE(pane.started());
        pane.run(sim() + " --no-config --chip=" + bench.chip(1) + " --repeat -f 00; echo status=$?");
        ASSERT_TRUE(pane.wait_for("fill ")) << pane.picture();
        pane.press({"C-c"});
        ASSERT_TRUE(pane.wait_for("status=255")) << pane.picture();
        EXPECT_FALSE(pane.wait_for("insert the next chip", 0)) << pane.picture();
    }
    {
        const Bench bench;
        fakes::TmuxPane pane(120, 20);
        ASSERT_TRUE(pane.started());
        // In the background: a question asked there would stop it (SIGTTIN), and no status would come.
        pane.run(sim() + " --no-config --chip=" + bench.chip(1) +
                 " --repeat -q -f 00 & p=$!; sleep 1; kill -TERM $p; wait $p; echo status=$?");
        ASSERT_TRUE(pane.wait_for("status=143", 20000)) << pane.picture();
        EXPECT_FALSE(pane.wait_for("insert the next chip", 0)) << pane.picture();
    }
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
    // The terminal echoes the key as ^C itself: once, not twice.
    EXPECT_TRUE(pane.wait_for("or q and Enter to end ^C", 0)) << pane.picture();
    EXPECT_FALSE(pane.wait_for("^C^C", 0)) << pane.picture();
}

TEST(BenchExecutable, EachProgrammerHasItsProgressLineOnATerminal) {
    NEEDS_TMUX();
    const Bench bench;
    fakes::TmuxPane pane(100, 12);
    ASSERT_TRUE(pane.started());
    pane.run(sim() + " --chip=" + bench.chip(1) + " --chip=" + bench.chip(2) + " --fill=00; echo status=$?");
    // The journal's read of the old cells comes first.
    ASSERT_TRUE(pane.wait_for(bench.chip(2) + ": journal ")) << pane.picture();
    EXPECT_TRUE(pane.wait_for(bench.chip(1) + ": journal ", 0)) << pane.picture();
    pane.press({"C-c"});
    ASSERT_TRUE(pane.wait_for("status=255")) << pane.picture();
    EXPECT_FALSE(pane.wait_for(" cells ", 0)) << pane.picture();
    EXPECT_EQ(processes_naming(bench.folder.path().string()), 0);
}

// On a terminal, a chip's fault line goes above the progress rows and stays
// there, however the other chips go on.
TEST(BenchExecutable, AFailingChipsFaultLineStaysAboveTheProgressRows) {
    NEEDS_TMUX();
    const Bench bench;
    fakes::TmuxPane pane(120, 12);
    ASSERT_TRUE(pane.started());
    pane.run(sim() + " --chip=" + bench.chip(1) + " --chip=" + bench.chip(2) + " --chip-fault=stuck:80:1:1 --fill=00" +
             "; echo status=$?");
    const std::string fault = bench.chip(2) + ": earom-sim: cell 0x080 reads back 0x02, wrote 0x00";
    ASSERT_TRUE(pane.wait_for(fault, 30000)) << pane.picture();
    // Chip 2's progress row is gone, chip 1's goes on below the line.
    ASSERT_TRUE(within_ms(5000, [&] {
        const std::vector<std::string> rows = pane.rows();
        const auto line = std::find(rows.begin(), rows.end(), fault);
        return line != rows.end() && std::find_if(line, rows.end(), [&](const std::string& row) {
                                         return row.rfind(bench.chip(1) + ": fill ", 0) == 0;
                                     }) != rows.end();
    })) << pane.picture();
    pane.press({"C-c"});
    ASSERT_TRUE(pane.wait_for("status=255")) << pane.picture();
    EXPECT_TRUE(pane.wait_for(fault, 0)) << pane.picture();
    EXPECT_FALSE(pane.wait_for(" cells ", 0)) << pane.picture();
}

// A programmer's child ended by a signal that the bench did not send: its
// line says so, its log line too, and the run fails (status 1, not 137).
TEST(BenchExecutable, AChildEndedByASignalHasItsLineAndItsLogLine) {
    const Bench bench;
    const Started run = start(bench.with_chips(2, {"-q", "-b", "--log=" + bench.log}), bench.folder.path().string());
    ASSERT_GT(run.pid, 0);
    std::vector<pid_t> children;
    ASSERT_TRUE(within_ms(5000, [&] { return (children = children_of(run.pid, bench.chip(1))).size() == 2; }));
    kill(children.front(), SIGKILL);
    EXPECT_EQ(run.wait(), 1);
    const std::string errors = fakes::read_file(run.errors);
    const std::vector<json> lines = log_lines(bench.log);
    ASSERT_EQ(lines.size(), 2u);
    int killed = 0;
    for (int n = 1; n <= 2; ++n) {
        const json& line = lines[static_cast<size_t>(n - 1)];
        if (line["message"] != "ended by signal 9 (KILL)") continue;
        ++killed;
        EXPECT_EQ(errors, bench.chip(n) + ": ended by signal 9 (KILL)\n");
        EXPECT_EQ(line["status"], 1);
        EXPECT_EQ(line["result"], "failed");
        EXPECT_EQ(line["chip_sha1"], nullptr);
    }
    EXPECT_EQ(killed, 1) << errors;
    EXPECT_EQ(sorted_lines(fakes::read_file(run.output)).size(), 1u);
}

// kill -9 of a bench's parent: every child ends within a second, its chip
// image holding whole cells and free for the next run at once.
TEST(BenchExecutable, TheChildrenEndWithAParentKilledBySigkill) {
    const Bench bench;
    // No journal: the writes begin at once.
    const Started run = start(bench.with_chips(4, {"-q", "--no-journal", "--fill=00"}), bench.folder.path().string());
    ASSERT_GT(run.pid, 0);
    // Every chip started: its image made, its first cells written.
    ASSERT_TRUE(within_ms(10000, [&] {
        for (int n = 1; n <= 4; ++n) {
            const std::string cells = fakes::read_file(bench.chip(n));
            if (cells.size() != 2048 || cells[0] != '\0') return false;
        }
        return true;
    }));
    kill(run.pid, SIGKILL);
    EXPECT_EQ(run.wait(), 128 + SIGKILL);
    EXPECT_TRUE(within_ms(1000, [&] { return processes_naming(bench.folder.path().string()) == 0; }));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(holds_whole_cells_of_a_fill(bench.chip(n))) << n;
        const fakes::ChildRun next = run_child_signalled({sim(), "--chip=" + bench.chip(n), "--set=0=00"}, 0, 0, 30000);
        EXPECT_EQ(next.status, 0) << next.error_output;
        EXPECT_EQ(next.error_output, "");
    }
}

TEST(BenchExecutable, TheChildOfARepeatRunEndsWithAParentKilledBySigkill) {
    NEEDS_TMUX();
    const Bench bench;
    fakes::TmuxPane pane(120, 12);
    ASSERT_TRUE(pane.started());
    pane.run(sim() + " --chip=" + bench.chip(1) + " --repeat --fill=00; echo status=$?");
    ASSERT_TRUE(pane.wait_for("fill ", 30000)) << pane.picture();
    // The run's parent is the one of its processes whose own parent (the shell) is none of them.
    const std::vector<std::pair<pid_t, pid_t>> run = processes_and_parents(bench.chip(1));
    ASSERT_EQ(run.size(), 2u);
    const auto parent = std::find_if(run.begin(), run.end(), [&](const std::pair<pid_t, pid_t>& process) {
        return std::none_of(run.begin(), run.end(), [&](const auto& other) { return other.first == process.second; });
    });
    ASSERT_NE(parent, run.end());
    kill(parent->first, SIGKILL);
    ASSERT_TRUE(pane.wait_for("status=137")) << pane.picture();
    EXPECT_TRUE(within_ms(1000, [&] { return processes_naming(bench.folder.path().string()) == 0; }));
    EXPECT_TRUE(holds_whole_cells_of_a_fill(bench.chip(1)));
    const fakes::ChildRun next = run_child_signalled({sim(), "--chip=" + bench.chip(1), "--set=0=00"}, 0, 0, 30000);
    EXPECT_EQ(next.status, 0) << next.error_output;
    // The child's fill, ended as on SIGTERM, is the next run's first line.
    EXPECT_EQ(next.error_output.rfind("earom-sim: the last run on " + bench.chip(1) + " (--fill=00 of ", 0), 0u)
        << next.error_output;
    EXPECT_NE(next.error_output.find(" of 2048 cells; earom-sim --undo puts them back\n"), std::string::npos)
        << next.error_output;
}

}  // namespace
