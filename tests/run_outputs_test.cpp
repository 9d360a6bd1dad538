// What build/earom-sim makes of the files a run names, as child processes:
// a refused run creates and empties nothing, the trace never takes the place
// of another file of the run, a trace that is lost is a failure, and a chip
// image serves one run at a time (and, for reading only, may be read-only).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"

using fakes::build_dir;
using fakes::run_child_signalled;
using fakes::TempFolder;

namespace {

std::string sim() { return build_dir() + "/earom-sim"; }

const std::string COUNTER = "examples/counter.hex";

// Every entry of the folder (and its folders) with its contents, or its link.
std::map<std::string, std::string> snapshot(const TempFolder& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        const std::string name = std::filesystem::relative(entry.path(), folder.path()).string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = fakes::read_file(entry.path().string());
        } else {
            entries[name] = "(folder)";
        }
    }
    return entries;
}

// The words with "@" standing for the folder's path.
std::vector<std::string> in_folder(const TempFolder& folder, const std::vector<std::string>& words) {
    std::vector<std::string> arguments{sim()};
    for (std::string word : words) {
        for (size_t at = word.find('@'); at != std::string::npos; at = word.find('@', at + 1)) {
            word.replace(at, 1, folder.path().string());
        }
        arguments.push_back(word);
    }
    return arguments;
}

TEST(RunOutputs, ARefusedRunCreatesAndEmptiesNothing) {
    const struct {
        std::vector<std::string> words;
        int status;
        std::string first_error;  // how standard error starts, "@" for the folder
    } cases[] = {
        // The trace would take the place of a file of the run, new or old,
        // under the same name or another one.
        {{"--chip=@/nn.img", "--trace=@/nn.img", "-b"}, 2, "earom-sim: --trace names the chip image @/nn.img"},
        {{"--trace=@/o2.hex", "-r", "@/o2.hex"}, 2, "earom-sim: --trace names the backup @/o2.hex"},
        {{"--trace=@/sub/../o2.hex", "--force", "-r", "@/./o2.hex"}, 2, "earom-sim: --trace names the backup @/./o2.hex"},
        {{"--trace=@/dangling", "--chip=@/new.img", "-b"}, 2, "earom-sim: --trace names the chip image @/new.img"},
        {{"--trace=@/same.hex", "-w", "@/sub/../counter.hex"}, 2,
         "earom-sim: --trace names the load file @/sub/../counter.hex"},
        {{"--config=@/s.conf", "--trace=@/s.conf", "-b"}, 2, "earom-sim: --trace names the settings file @/s.conf"},
        // Refused before the chip is reached: the old trace stays, no image is made.
        {{"--trace=@/u.tr", "--chip=@/zz.img", "-w", "@/nonexist.hex"}, 1, "earom-sim: cannot open @/nonexist.hex"},
        {{"--trace=@/u.tr", "--chip=@/zz.img", "-v", "@/bad.hex"}, 1, "@/bad.hex:1:"},
        {{"--trace=@/u.tr", "--chip=@/zz.img", "-r", "@/counter.hex"}, 1, "earom-sim: @/counter.hex exists"},
        {{"--trace=@/u.tr", "--chip=@/small.img", "-f", "00"}, 1, "earom-sim: chip image @/small.img: holds 5 bytes"},
        // The trace cannot be made: the image made for the run is taken back.
        {{"--trace=@/no-folder/t", "--chip=@/zz.img", "-f", "00"}, 1, "earom-sim: cannot write the trace @/no-folder/t: open:"},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        std::filesystem::create_directory(folder.path() / "sub");
        folder.write("u.tr", "the trace of an earlier run\n");
        folder.write("counter.hex", fakes::read_file(COUNTER));
        folder.write("bad.hex", ":10000000zz\n");
        folder.write("small.img", "short");
        folder.write("s.conf", "# no settings\n");
        std::filesystem::create_symlink("new.img", folder.path() / "dangling");
        std::filesystem::create_symlink("counter.hex", folder.path() / "same.hex");
        const auto before = snapshot(folder);
        const std::vector<std::string> arguments = in_folder(folder, c.words);
        const fakes::ChildRun run = run_child_signalled(arguments, 0, 0, 10000);
        const std::string expected = in_folder(folder, {c.first_error}).back();
        const std::string shown = arguments[1] + " " + arguments[2];
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.error_output;
        EXPECT_EQ(run.error_output.substr(0, expected.size()), expected) << shown;
        EXPECT_EQ(run.output, "") << shown;
        EXPECT_EQ(snapshot(folder), before) << shown;
    }
}

// Two roles of a run that name one file, by the same name, through "." or
// "..", a symbolic link, a hard link or a settings line: a usage error that
// names both roles, before anything is created, emptied, locked or changed.
// Every pair of roles that can meet in one run, with the file there and not
// yet made.
TEST(RunOutputs, TwoRolesNamingOneFileAreRefusedBeforeAnythingIsTouched) {
    struct Role {
        const char* noun;     // as the refusal names the role whose file it is
        const char* option;   // as the refusal names the option that names it again
        const char* setting;  // the settings line's name for it; nullptr for none
        std::vector<std::string> (*words)(const std::string& name);
        bool operation;  // the words hold the run's operation
    };
    const Role settings{"the settings file", "--config", nullptr,
                        [](const std::string& n) { return std::vector<std::string>{"--config=" + n}; }, false};
    const Role load{"the load file", "", nullptr,
                    [](const std::string& n) { return std::vector<std::string>{"-w", n}; }, true};
    const Role chip{"the chip image", "--chip", nullptr,
                    [](const std::string& n) { return std::vector<std::string>{"--chip=" + n}; }, false};
    const Role backup{"the backup", "--read", nullptr,
                      [](const std::string& n) { return std::vector<std::string>{"--force", "-r", n}; }, true};
    const Role trace{"the trace", "--trace", "trace",
                     [](const std::string& n) { return std::vector<std::string>{"--trace=" + n}; }, false};
    const Role log{"the log", "--log", "log",
                   [](const std::string& n) { return std::vector<std::string>{"--log=" + n}; }, false};
    // The earlier role's file named again by the later one. Not here: a
    // settings file that is the load file (both only read), --write with --read.
    const std::pair<const Role*, const Role*> pairs[] = {
        {&settings, &chip}, {&settings, &backup}, {&settings, &trace}, {&settings, &log},
        {&load, &chip},     {&load, &trace},      {&load, &log},       {&chip, &chip},
        {&chip, &backup},   {&chip, &trace},      {&chip, &log},       {&backup, &trace},
        {&backup, &log},    {&trace, &log},
    };
    const char* ways[] = {"@/f", "@/./f", "@/sub/../f", "@/link", "@/hard", "settings line"};
    int runs = 0;
    for (const auto& [first, second] : pairs) {
        for (const bool made : {true, false}) {
            // A settings file is read before the check: it must be there.
            if (!made && first == &settings) continue;
            for (const std::string way : ways) {
                if (way == "@/hard" && !made) continue;
                if (way == "settings line" && second->setting == nullptr) continue;
                const TempFolder folder;
                std::filesystem::create_directory(folder.path() / "sub");
                const std::string file = (folder.path() / "f").string();
                std::filesystem::create_symlink("f", folder.path() / "link");
                std::vector<std::string> words;
                for (const std::string& word : first->words("@/f")) words.push_back(word);
                std::string expected = "earom-sim: " + std::string(second->option) + " names " + first->noun + " @/f";
                if (first == second) expected = "earom-sim: --chip names @/f twice";
                if (way == "settings line") {
                    // The settings file of the pair holds the line, or one of its own does.
                    const std::string holder = first == &settings ? "f" : "s.conf";
                    folder.write(holder, std::string(second->setting) + " = " + file + "\n");
                    if (first != &settings) words.push_back("--config=@/s.conf");
                    expected = "@/" + holder + ":1: " + second->setting + " names " + first->noun + " @/f";
                } else {
                    for (const std::string& word : second->words(way)) words.push_back(word);
                }
                if (made && !std::filesystem::exists(file)) folder.write("f", "# nothing set\n");
                if (made) std::filesystem::create_hard_link(file, folder.path() / "hard");
                if (!first->operation && !second->operation) words.push_back("-b");
                const auto before = snapshot(folder);
                const std::vector<std::string> arguments = in_folder(folder, words);
                const fakes::ChildRun run = run_child_signalled(arguments, 0, 0, 10000);
                ++runs;
                std::string shown;
                for (size_t i = 1; i < arguments.size(); ++i) shown += arguments[i] + " ";
                EXPECT_EQ(run.status, 2) << shown << "\n" << run.error_output;
                EXPECT_EQ(run.error_output, in_folder(folder, {expected}).back() +
                                                "\nTry 'earom-sim --help' for more information.\n")
                    << shown;
                EXPECT_EQ(run.output, "") << shown;
                EXPECT_EQ(snapshot(folder), before) << shown;
            }
        }
    }
    EXPECT_EQ(runs, 126);
}

// The standard streams as roles' files: one stream named by two roles is
// refused, as is a path that names it; two roles that only read may share a
// file, and a terminal or /dev/null takes any number of writers.
TEST(RunOutputs, StandardStreamsAndSharedDevicesAsTheRunsFiles) {
    const struct {
        std::vector<std::string> words;  // "@" for the folder
        int status;
        std::string first_error;
        // Where the shell sends the standard streams; empty: two pipes of their own.
        std::string redirection = "";
    } cases[] = {
        {{"-r", "-", "--log=-"}, 2, "earom-sim: --log names the backup on standard output\n"},
        // Standard output is a pipe here.
        {{"-r", "-", "--log=/dev/stdout"}, 2, "earom-sim: --log names the backup on standard output\n"},
        // Two streams into one regular file would mix their bytes; one pipe
        // takes them as a matter of course.
        {{"--log=-", "--trace=-", "-n", "-f", "00"}, 2, "earom-sim: --log names the trace on standard error\n",
         ">@/out 2>&1"},
        {{"--log=-", "--trace=-", "-n", "-f", "00"}, 0, "", "2>&1"},
        // A chip burned from its own image on standard input.
        {{"--chip=@/both", "-q", "-w", "-"}, 2, "earom-sim: --chip names the load file on standard input\n", "<@/both"},
        {{"--log=/dev/null", "--trace=/dev/null", "-n", "-f", "00"}, 0, ""},
        // Read as settings, then as a raw image of six bytes.
        {{"--config=@/both", "-q", "-w", "@/both"}, 0, ""},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        folder.write("both", "quiet\n");
        std::vector<std::string> arguments = in_folder(folder, c.words);
        const std::string redirection = in_folder(folder, {c.redirection}).back();
        if (!redirection.empty()) {
            arguments.insert(arguments.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection});
        }
        const fakes::ChildRun run = run_child_signalled(arguments, 0, 0, 10000);
        const std::string expected = in_folder(folder, {c.first_error}).back();
        const std::string errors = c.redirection == "2>&1"                          ? run.output
                                   : c.redirection.find(">@/out") != std::string::npos ? fakes::read_file((folder.path() / "out").string())
                                                                                         : run.error_output;
        const std::string shown = c.words[0] + " " + c.words[1] + " " + c.redirection;
        EXPECT_EQ(run.status, c.status) << shown << "\n" << errors;
        EXPECT_EQ(errors.substr(0, expected.size()), expected) << shown;
    }
}

// A dry run and a run that only reads store no cell: an image that is not
// there reads as a new chip, all FF, and none is made.
TEST(RunOutputs, ARunThatStoresNoCellCreatesNoChipImage) {
    const struct {
        std::vector<std::string> words;
        int status;
        std::string output;
    } cases[] = {
        {{"-n", "-u", "--set=0=00"}, 0, "would set 1 cell from 0x000, 0 already hold their value; about 0.0 s\n"},
        {{"-n", "-f", "5A"}, 0, "would fill 2048 cells with 5A; about 43.0 s with the journal, 32.8 s without\n"},
        {{"-n", "-u", "-f", "FF"}, 0, "would write 0 cells with FF, 2048 already hold it; about 10.2 s\n"},
        {{"-n", "-w", "@/counter.hex"}, 0, ""},
        {{"-b"}, 0, "blank: all 2048 cells hold FF\n"},
        {{"--checksum"}, 0, "chip: sum16 f800, crc32 3f55d17f, sha1 e6333e53570fb05a841a7f141872c8bd14143f9c\n"},
        {{"-v", "@/counter.hex"}, 3, ""},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        folder.write("counter.hex", fakes::read_file(COUNTER));
        const auto before = snapshot(folder);
        std::vector<std::string> words = {"--chip=@/typo.img", "-q"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const fakes::ChildRun run = run_child_signalled(in_folder(folder, words), 0, 0, 60000);
        const std::string shown = c.words.back();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.error_output;
        if (!c.output.empty()) EXPECT_EQ(run.output, c.output) << shown;
        EXPECT_EQ(run.error_output, "") << shown;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "typo.img")) << shown;
        EXPECT_TRUE(snapshot(folder) == before) << shown;
    }
}

// earom opens its printer port before the trace: a run without a port leaves none.
TEST(RunOutputs, EaromWithoutAPrinterPortMakesNoTrace) {
    const TempFolder folder;
    const std::string trace = (folder.path() / "t.tr").string();
    const fakes::ChildRun run = run_child_signalled({build_dir() + "/earom", "--trace=" + trace, "-b"}, 0, 0, 10000);
    if (run.error_output.rfind("earom: No printer port", 0) != 0) GTEST_SKIP() << "this machine has a printer port";
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST(RunOutputs, ATraceOnStandardErrorAndATraceThatIsLost) {
    std::filesystem::remove("-");  // one left by an earlier run would fail this one
    fakes::ChildRun run = run_child_signalled({sim(), "--trace=-", "-q", "-w", COUNTER}, 0, 0, 20000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "wrote 256 bytes from " + COUNTER + ", every byte read back\n");
    EXPECT_EQ(run.error_output.substr(10, 18), " write control 04\n") << run.error_output.substr(0, 100);
    EXPECT_FALSE(std::filesystem::exists("-"));

    // The operation completes; the status says that the trace did not.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string last_error;
    } lost[] = {
        {{sim(), "--trace=/dev/full", "-w", COUNTER}, 1,
         "earom-sim: the trace /dev/full is incomplete: No space left on device; the operation itself completed\n"},
        {{sim(), "--trace=/dev/full", "-v", "examples/counter-patched.hex"}, 3,
         "earom-sim: the trace /dev/full is incomplete: No space left on device\n"},
    };
    for (const auto& c : lost) {
        run = run_child_signalled(c.arguments, 0, 0, 20000);
        EXPECT_EQ(run.status, c.status) << c.arguments[3];
        EXPECT_NE(run.output, "") << c.arguments[3];
        ASSERT_GE(run.error_output.size(), c.last_error.size());
        EXPECT_EQ(run.error_output.substr(run.error_output.size() - c.last_error.size()), c.last_error);
    }
}

TEST(RunOutputs, AChipImageInUseByAnotherRunIsRefusedUntouched) {
    const TempFolder folder;
    const std::string image = folder.write("cc.img", std::string(2048, '\xFF'));
    const int holder = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string trace = (folder.path() / "t.tr").string();
    for (const std::string& operation : {"-f", "-b", ""}) {
        std::vector<std::string> arguments{sim(), "--chip=" + image, "--trace=" + trace};
        if (!operation.empty()) arguments.push_back(operation);
        if (operation == "-f") arguments.push_back("55");
        const fakes::ChildRun run = run_child_signalled(arguments, 0, 0, 10000);
        EXPECT_EQ(run.status, 1) << operation;
        EXPECT_EQ(run.error_output, "earom-sim: chip image " + image + " is in use by another run\n") << operation;
        EXPECT_EQ(run.output, "") << operation;
        EXPECT_EQ(fakes::read_file(image), std::string(2048, '\xFF')) << operation;
        EXPECT_FALSE(std::filesystem::exists(trace)) << operation;
    }
    ::close(holder);
    const std::string erased = folder.write("ff.hex", fakes::hex_record(0, {0xFF}) + "\n" + fakes::end_record() + "\n");
    const fakes::ChildRun run = run_child_signalled({sim(), "--chip=" + image, "-v", erased}, 0, 0, 10000);
    EXPECT_EQ(run.status, 0) << run.error_output;
}

// An image that cannot be written serves the operations that only read it.
TEST(RunOutputs, AReadOnlyChipImageServesTheOperationsThatOnlyRead) {
    const TempFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::string cells(2048, '\xFF');
    cells[5] = 0x26;
    const std::string image = folder.write("ro.img", cells);
    std::filesystem::permissions(image, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const std::string sample = folder.write("one.hex", fakes::hex_record(5, {0x26}) + "\n" + fakes::end_record() + "\n");
    // Root may write any file: the runs are made as nobody.
    std::vector<std::string> as_user;
    if (::geteuid() == 0) {
        as_user = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        std::vector<std::string> version = as_user;
        // The settings file of root's home cannot be read by nobody: none is read.
        version.insert(version.end(), {sim(), "--no-config", "--version"});
        if (run_child_signalled(version, 0, 0, 10000).status != 0) GTEST_SKIP() << "nobody cannot run " << sim();
    }
    const struct {
        std::vector<std::string> words;
        int status;
        std::string output;
        std::string error;
    } cases[] = {
        {{"-v", sample}, 0, "the 1 byte matches\n", ""},
        {{"-q", "-r", (folder.path() / "back.bin").string()}, 0,
         "read 2048 cells into " + (folder.path() / "back.bin").string() + "\n", ""},
        {{"--self-test"}, 0, "", ""},
        {{"-n", "-f", "00"}, 0, "would fill 2048 cells with 00; about 43.0 s with the journal, 32.8 s without\n", ""},
        {{"-f", "00"}, 1, "",
         "earom-sim: chip image " + image + ": Permission denied; name a file that can be read and written\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = as_user;
        arguments.push_back(sim());
        if (!as_user.empty()) arguments.push_back("--no-config");
        arguments.push_back("--chip=" + image);
        arguments.insert(arguments.end(), c.words.begin(), c.words.end());
        const fakes::ChildRun run = run_child_signalled(arguments, 0, 0, 60000);
        EXPECT_EQ(run.status, c.status) << c.words[0] << "\n" << run.error_output;
        if (c.words[0] != "--self-test") EXPECT_EQ(run.output, c.output) << c.words[0];
        EXPECT_EQ(run.error_output, c.error) << c.words[0];
        EXPECT_EQ(fakes::read_file(image), cells) << c.words[0];
    }
    EXPECT_EQ(fakes::read_file((folder.path() / "back.bin").string()), cells);
}

}  // namespace
