// build/earom-sim as a child process at the edges of its files: a file-size
// limit (ulimit -f), a full file system, a FIFO for the log or the trace, the
// log on standard output, an image creation killed half-way. Each ends with
// its one line and a status a script can read, and leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"

using fakes::build_dir;
using fakes::run_child_signalled;
using fakes::TempFolder;

namespace {

std::string sim() { return std::filesystem::absolute(build_dir() + "/earom-sim").string(); }

// The folder's names that end in ".part": the temporary files of a run.
std::vector<std::string> temporaries_in(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) names.push_back(name);
    }
    return names;
}

// earom-sim with these words under a file-size limit of that many 512-byte blocks.
fakes::ChildRun run_limited(int blocks, const std::vector<std::string>& words) {
    std::vector<std::string> command{"/bin/sh", "-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"",
                                     sim(), "--no-config"};
    command.insert(command.end(), words.begin(), words.end());
    return run_child_signalled(command, 0, 0, 60000);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// earom-sim with these words, started in the folder.
fakes::ChildRun run_in(const TempFolder& folder, const std::vector<std::string>& words, int signal_number = 0,
                       int after_ms = 0) {
    std::vector<std::string> command{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$0\" \"$@\"", sim(),
                                     folder.path().string(), "--no-config"};
    command.insert(command.end(), words.begin(), words.end());
    return run_child_signalled(command, signal_number, after_ms, 20000);
}

// --log=- is standard output, and so is /dev/stdout, a pipe here: each run's
// line follows its result there, and no file is made.
TEST(OddFiles, TheLogOnStandardOutputOrAPipeTakesItsLines) {
    for (const char* log : {"--log=-", "--log=/dev/stdout"}) {
        const TempFolder folder;
        const fakes::ChildRun run = run_in(folder, {log, "-n", "-f", "00"});
        EXPECT_EQ(run.status, 0) << log << ": " << run.error_output;
        EXPECT_EQ(run.error_output, "") << log;
        const std::vector<std::string> lines = lines_of(run.output);
        ASSERT_EQ(lines.size(), 2u) << log << ": " << run.output;
        EXPECT_EQ(lines[0].rfind("would fill 2048 cells with 00", 0), 0u) << lines[0];
        const nlohmann::json entry = nlohmann::json::parse(lines[1]);
        EXPECT_EQ(entry["operation"], "fill") << log;
        EXPECT_EQ(entry["result"], "good") << log;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "-")) << log;
    }
}

// A FIFO that nothing reads is refused at once, as the log and as the trace,
// and touches no chip; one with a reader takes the log's line.
TEST(OddFiles, AFifoWithoutAReaderIsRefusedAtOnceAndOneWithAReaderTakesTheLog) {
    const TempFolder folder;
    const std::string fifo = (folder.path() / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string image = (folder.path() / "c.img").string();
    for (const std::string& option : {"--log=", "--trace="}) {
        const fakes::ChildRun run = run_in(folder, {option + fifo, "--chip=" + image, "-q", "-f", "00"});
        EXPECT_FALSE(run.timed_out) << option;
        EXPECT_EQ(run.status, 1) << option << ": " << run.error_output;
        EXPECT_NE(run.error_output.find("nothing reads the FIFO " + fifo), std::string::npos)
            << option << ": " << run.error_output;
        EXPECT_EQ(lines_of(run.error_output).size(), 1u) << run.error_output;
        EXPECT_EQ(run.output, "") << option;
        EXPECT_FALSE(std::filesystem::exists(image)) << option;
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const fakes::ChildRun run = run_in(folder, {"--log=" + fifo, "-n", "-f", "00"});
    EXPECT_EQ(run.status, 0) << run.error_output;
    char buffer[4096];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    ASSERT_GT(got, 0);
    const std::string line(buffer, static_cast<size_t>(got));
    EXPECT_EQ(nlohmann::json::parse(line)["operation"], "fill") << line;
}

// An open that waits (a FIFO as the load file or the settings file, with
// nothing writing it) ends on SIGTERM with the status of SIGTERM, 143.
TEST(OddFiles, SigtermDuringAnOpenThatWaitsEndsWith143) {
    const TempFolder folder;
    const std::string fifo = (folder.path() / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-w", fifo}, std::vector<std::string>{"--config=" + fifo, "-b"}}) {
        std::vector<std::string> command{sim()};
        command.insert(command.end(), words.begin(), words.end());
        const fakes::ChildRun run = run_child_signalled(command, SIGTERM, 300, 10000);
        EXPECT_FALSE(run.timed_out) << words[0];
        EXPECT_EQ(run.status, 143) << words[0] << ": " << run.error_output;
        EXPECT_EQ(run.error_output.find("Interrupted"), std::string::npos) << run.error_output;
    }
}

// A write past the file-size limit fails with its line (EFBIG), not a death
// by SIGXFSZ with status 153, and takes its temporary file with it.
TEST(OddFiles, AWritePastTheFileSizeLimitFailsWithItsLineAndLeavesNoTemporaryFile) {
    const struct Case {
        const char* what;
        int blocks;
        std::vector<std::string> words;  // "@" for the folder
        std::string last_error;          // "@" for the folder
    } cases[] = {
        {"a trace", 4, {"--trace=@/c.trace", "-q", "-f", "00"},
         "earom-sim: the trace @/c.trace is incomplete: File too large; the operation itself completed"},
        {"a --read target", 1, {"-q", "-r", "@/r.hex"}, "@/r.hex is unchanged"},
        {"a new chip image", 1, {"--chip=@/c.img", "-q", "--set=0=00"}, "earom-sim: chip image @/c.img: File too large"},
    };
    for (const Case& c : cases) {
        const TempFolder folder;
        const auto in_folder = [&](std::string text) {
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
                text.replace(at, 1, folder.path().string());
            }
            return text;
        };
        std::vector<std::string> words;
        for (const std::string& word : c.words) words.push_back(in_folder(word));
        const fakes::ChildRun run = run_limited(c.blocks, words);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.error_output;
        const std::vector<std::string> lines = lines_of(run.error_output);
        ASSERT_FALSE(lines.empty()) << c.what;
        const std::string expected = in_folder(c.last_error);
        EXPECT_NE(lines.back().find(expected), std::string::npos) << c.what << ": " << run.error_output;
        EXPECT_NE(run.error_output.find("File too large"), std::string::npos) << c.what;
        EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{}) << c.what;
    }
}

// The temporary file of an image creation whose process was killed is
// removed by the next run that makes the image, as --read's are.
TEST(OddFiles, TheTemporaryFileOfAKilledImageCreationIsRemovedByTheNextRun) {
    const TempFolder folder;
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string left = ".c.img." + std::to_string(gone) + ".part";
    folder.write(left, std::string(1000, '\xFF'));
    const std::string image = (folder.path() / "c.img").string();
    const fakes::ChildRun run =
        run_child_signalled({sim(), "--no-config", "--chip=" + image, "-q", "--set=0=FF"}, 0, 0, 60000);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
    EXPECT_EQ(fakes::read_file(image), std::string(2048, '\xFF'));
}

// Runs the shell's script as root of a user namespace of its own, where a
// small tmpfs can be mounted; false where the kernel allows no such namespace.
bool run_in_own_namespace(const std::string& script, fakes::ChildRun& run) {
    const fakes::ChildRun probe =
        run_child_signalled({"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/true"}, 0, 0, 10000);
    if (probe.status != 0) return false;
    run = run_child_signalled({"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c", script,
                               sim()},
                              0, 0, 60000);
    return true;
}

// On a full file system: a new image is refused when it is made, a sparse
// image that would need blocks for its cells when it is opened for writing,
// each with one line and status 1 (never SIGBUS later, in the middle of a
// write); an operation that only reads a sparse image reads it.
TEST(OddFiles, OnAFullFileSystemAnImageWithoutItsBlocksIsOneLineAndNoSigbus) {
    const TempFolder folder;
    const std::string full = (folder.path() / "full").string();
    std::filesystem::create_directory(full);
    const std::string script = "mount -t tmpfs -o size=16k tmpfs " + full + " || exit 99\n" +
                               "truncate -s 2048 " + full + "/sparse.img\n" +
                               "printf ':0100000000FF\\n:00000001FF\\n' >" + full + "/zero.hex\n" +
                               "dd if=/dev/zero of=" + full + "/filler bs=1024 2>/dev/null\n" +
                               "\"$0\" --no-config --chip=" + full + "/new.img -q --set=0=00; echo \"new $?\"\n" +
                               "\"$0\" --no-config --chip=" + full + "/sparse.img -q -f 00; echo \"sparse fill $?\"\n" +
                               "\"$0\" --no-config --chip=" + full + "/sparse.img -q -v " + full +
                               "/zero.hex; echo \"sparse verify $?\"\n" +
                               "ls -a " + full + "\n";
    fakes::ChildRun run;
    if (!run_in_own_namespace(script, run)) GTEST_SKIP() << "no user namespace to mount a small tmpfs in";
    if (run.status == 99) GTEST_SKIP() << "tmpfs cannot be mounted here: " << run.error_output;
    EXPECT_NE(run.output.find("new 1\n"), std::string::npos) << run.output << run.error_output;
    EXPECT_NE(run.output.find("sparse fill 1\n"), std::string::npos) << run.output << run.error_output;
    EXPECT_NE(run.output.find("the 1 byte matches\nsparse verify 0\n"), std::string::npos) << run.output << run.error_output;
    const std::vector<std::string> errors = lines_of(run.error_output);
    ASSERT_EQ(errors.size(), 2u) << run.error_output;
    EXPECT_EQ(errors[0].rfind("earom-sim: chip image " + full + "/new.img: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("earom-sim: chip image " + full + "/sparse.img: ", 0), 0u) << errors[1];
    EXPECT_NE(run.error_output.find("No space left on device"), std::string::npos) << run.error_output;
    EXPECT_EQ(run.output.find(".part"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("new.img"), std::string::npos) << run.output;
}

}  // namespace
