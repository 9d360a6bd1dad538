// build/earom on a machine without a printer port (this one: no
// /dev/parport0, and ioperm refused): one line of reason and status 1, having
// got no further than the first progress line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
#include <sys/io.h>
#endif

#include "tests/support/child_process.h"

namespace {

bool machine_has_a_printer_port() {
    if (access("/dev/parport0", F_OK) == 0) return true;
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
    if (ioperm(0x378, 3, 1) == 0) {
        ioperm(0x378, 3, 0);
        return true;
    }
#endif
    return false;
}

TEST(EaromExecutable, WithoutAPrinterPortWritesOneLineOfReasonAndEndsWithStatus1) {
    if (machine_has_a_printer_port()) GTEST_SKIP() << "this machine has a printer port";
    // Whatever the command line, the port is needed first.
    const std::vector<std::vector<std::string>> command_lines{{}, {"record.hex"}, {"a", "b"}};
    for (const auto& arguments : command_lines) {
        SCOPED_TRACE(arguments.size());
        std::vector<std::string> command{fakes::build_dir() + "/earom"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // No input; standard output and standard error together.
        const fakes::ChildRun run = fakes::run_child(command, "", 10000, {}, true);
        EXPECT_EQ(run.status, 1);
        const std::string first = "Initializing 8255 .................\n";
        ASSERT_EQ(run.output.substr(0, first.size()), first) << run.output;
        const std::string reason = run.output.substr(first.size());
        EXPECT_EQ(reason.rfind("No printer port: open /dev/parport0: ", 0), 0u) << reason;
        EXPECT_NE(reason.find("; ioperm 378h-37Ah: "), std::string::npos) << reason;
        EXPECT_NE(reason.find("Load parport_pc and ppdev"), std::string::npos) << reason;
        // One line, and the 8255 was never set up.
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
    }
}

// A port named on the command line that is no parallel port says so; a
// control byte in its name is shown as \xNN, never sent to the terminal.
TEST(EaromExecutable, APortThatIsNoParallelPortIsNamedSafely) {
    const struct {
        std::string port;
        std::string line;
    } cases[] = {
        {"/dev/null", "earom: No printer port: PPEXCL /dev/null: Inappropriate ioctl for device. /dev/null is not a "
                      "parallel port: name a port's ppdev device, /dev/parportN (ls /sys/class/parport/).\n"},
        {"/dev/no\x1B[2J\n", "earom: No printer port: open /dev/no\\x1B[2J\\x0A: No such file or directory. Load "
                              "parport_pc and ppdev (modprobe parport_pc ppdev) and join group lp.\n"},
    };
    for (const auto& c : cases) {
        const fakes::ChildRun run = fakes::run_child({fakes::build_dir() + "/earom", "--port=" + c.port, "-b"}, "", 10000, {}, true);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, c.line);
    }
}

}  // namespace
