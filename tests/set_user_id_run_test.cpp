// build/earom installed set-user-ID root and started by another user on this
// machine's own kernel, where the suite runs as root (setpriv makes the user):
// the real ids are taken as borrowed, the files the run names and its
// journal are read with the user's rights, and the only ports it may open are
// printer ports' devices. The same runs started by root itself show the difference.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/records.h"

namespace {

namespace fs = std::filesystem;

TEST(SetUserIdRun, TheUsersRightsAndThePrinterPortsOnlyOnTheRealKernel) {
    if (::geteuid() != 0) GTEST_SKIP() << "a set-user-ID root copy is made by root only";
    const fakes::TempFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string earom = (folder.path() / "earom").string();
    fs::copy_file(fakes::build_dir() + "/earom", earom);
    ASSERT_EQ(::chown(earom.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(earom.c_str(), 04755), 0);
    // A file only root may read, and one anybody may.
    fs::create_directory(folder.path() / "private");
    fs::permissions(folder.path() / "private", fs::perms::owner_all);
    const std::string counter = fakes::read_file("examples/counter.bin");
    const std::string secret = folder.write("private/secret.bin", counter);
    const std::string open = folder.write("open.bin", counter);
    fs::permissions(open, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A journal in a folder only root may enter (its one line fails its checks).
    const std::string state = (folder.path() / "private" / "state").string();
    fs::create_directories(state + "/earom");
    const std::string journal = folder.write("private/state/earom/io-0x378.journal", "{}\n");
    const std::vector<std::string> in_state = {"XDG_STATE_HOME=" + state};

    const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                                "--clear-groups"};
    const std::vector<std::string> version = {as_nobody[0], as_nobody[1], as_nobody[2], as_nobody[3], earom,
                                              "--no-config", "--version"};
    if (fakes::run_child(version, "", 10000).status != 0) GTEST_SKIP() << "nobody cannot run " << earom;

    const struct {
        bool by_nobody;
        std::vector<std::string> words;
        int status;
        std::string error_start;  // of standard error
        std::vector<std::string> environment = {};
    } cases[] = {
        // Read with the user's rights, not root's.
        {true, {"--checksum=" + secret}, 1, "earom: cannot open " + secret + ": Permission denied"},
        {true, {"--checksum=" + open}, 0, ""},
        {false, {"--checksum=" + secret}, 0, ""},
        // Borrowed rights open a printer port's device only; root may try any.
        {true, {"-p", "/dev/null", "--self-test"}, 1, "earom: /dev/null is not a printer port device (/dev/parportN)\n"},
        {true, {"-p", "/dev/parport9", "--self-test"}, 1,
         "earom: /dev/parport9 is not a printer port device (/dev/parportN)\n"},
        {false, {"-p", "/dev/null", "--self-test"}, 1, "earom: No printer port: PPEXCL /dev/null: "},
        // The journal is opened as the user who started the run.
        {true, {"-p", "0x378", "--history"}, 1,
         "earom: cannot read the journal " + journal + ": Permission denied\n", in_state},
        {false, {"-p", "0x378", "--history"}, 1, journal + ": record 1 is damaged; nothing listed\n", in_state},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command = c.by_nobody ? as_nobody : std::vector<std::string>{};
        command.push_back(earom);
        command.push_back("--no-config");
        command.insert(command.end(), c.words.begin(), c.words.end());
        const fakes::ChildRun run = fakes::run_child(command, "", 20000, c.environment, true);
        const std::string shown = (c.by_nobody ? "nobody: " : "root: ") + c.words.back();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.output;
        EXPECT_EQ(run.output.substr(0, c.error_start.size()), c.error_start) << shown;
        if (c.status == 0) EXPECT_EQ(run.output.rfind(c.words.back().substr(11) + ": sum16 ", 0), 0u) << shown << run.output;
    }
}

}  // namespace
