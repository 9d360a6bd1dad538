// build/earom on a machine without a printer port (this one: no
// /dev/parport0, and ioperm refused): one line of reason and status 1, having
// got no further than the first progress line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
#include <sys/io.h>
#endif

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

struct ChildRun {
    int status;
    std::string output;  // standard output and standard error together
};

// Runs build/earom with the arguments, its standard input from /dev/null.
ChildRun run_earom(const std::vector<std::string>& arguments) {
    const char* build_dir = std::getenv("EAROM_BUILD_DIR");
    const std::string program = std::string(build_dir != nullptr ? build_dir : "build") + "/earom";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) return {-1, "pipe failed"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return {-1, "cannot start " + program};
    }
    ChildRun run{-1, ""};
    char buffer[512];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, size_t(got));
    close(output[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
    return run;
}

TEST(EaromExecutable, WithoutAPrinterPortWritesOneLineOfReasonAndEndsWithStatus1) {
    if (machine_has_a_printer_port()) GTEST_SKIP() << "this machine has a printer port";
    // Whatever the command line, the port is needed first.
    const std::vector<std::vector<std::string>> command_lines{{}, {"record.hex"}, {"a", "b"}};
    for (const auto& arguments : command_lines) {
        SCOPED_TRACE(arguments.size());
        const ChildRun run = run_earom(arguments);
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

}  // namespace
