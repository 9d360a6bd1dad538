/*
 * Starts a program with fork and execv, carries its standard streams over pipes in a poll loop,
 * and reports what it wrote and how it ended. One runner feeds input while it collects output; the
 * other gives no input, keeps the two output streams apart and can send a signal on the way. In
 * both, the parent closes its copies of the child's pipe ends right after the fork, because end of
 * file on the output is what normally ends the loop. The child is then reaped with waitpid. If a
 * pipe or the fork fails, the result comes back with its initial status of -1.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fakes {
namespace {

// The monotonic clock does not jump when the system time is set, so time limits measured with it
// hold.
long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A child's journals go to the test's state folder (ctest names one), else
// to one under the temporary folder: never to the user's own.
void keep_journals_out_of_home() {
    // Called in the child after the fork, so the setenv below leaves the test's own environment
    // alone.
    if (std::getenv("XDG_STATE_HOME") != nullptr) return;
    const char* temporary = std::getenv("TMPDIR");
    setenv("XDG_STATE_HOME", (std::string(temporary != nullptr ? temporary : "/tmp") + "/earom-test-state").c_str(), 1);
}

}  // namespace

ChildRun run_child(const std::vector<std::string>& arguments, const std::string& input, int time_limit_ms,
                   const std::vector<std::string>& environment, bool keep_standard_error) {
    ChildRun run;
    int to_child[2];
    int from_child[2];
    // Close-on-exec keeps the raw pipe ends out of the new program, while the copies made by dup2
    // lose the flag and survive. Otherwise the child would hold the writing end of its own input
    // and never see it end.
    if (pipe2(to_child, O_CLOEXEC) != 0) return run;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Runs before the caller's settings are applied, so a test can still set or remove
        // XDG_STATE_HOME itself.
        keep_journals_out_of_home();
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        if (keep_standard_error) dup2(from_child[1], STDERR_FILENO);
        for (const std::string& setting : environment) {
            // Split at the first equals sign: "A=b=c" sets A to "b=c", and "A=" sets it to an
            // empty text.
            const size_t equals = setting.find('=');
            if (equals == std::string::npos) {
                unsetenv(setting.c_str());
            } else {
                setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
            }
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    if (pid < 0) {
        close(to_child[1]);
        close(from_child[0]);
        return run;
    }
    // POLLOUT promises only some room. A blocking write of a long input could wait on a child that
    // is itself waiting for its output to be read.
    fcntl(to_child[1], F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test

    size_t sent = 0;
    int input_fd = to_child[1];
    // Closing at once gives the child an immediate end of input; -1 marks the pipe as done for the
    // loop.
    if (input.empty()) {
        close(input_fd);
        input_fd = -1;
    }
    const long long deadline = now_ms() + time_limit_ms;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{from_child[0], POLLIN, 0}, {input_fd, POLLOUT, 0}};
        const int count = poll(fds, input_fd >= 0 ? 2 : 1, int(left));
        if (count < 0 && errno == EINTR) continue;
        if (input_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(input_fd, input.data() + sent, input.size() - sent);
            if (n > 0) sent += size_t(n);
            // An error such as EPIPE counts as everything sent, which closes the pipe below. After
            // a short write, say 65536 of 100000 bytes, the next round goes on with the other
            // 34464.
            if (n < 0 && errno != EAGAIN) sent = input.size();
            if (sent == input.size()) {
                close(input_fd);
                input_fd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(from_child[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, size_t(n));
        }
    }
    // Closed before the wait, so that a child still reading its input sees the end of it.
    if (input_fd >= 0) close(input_fd);
    close(from_child[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A child killed at the time limit by SIGKILL, signal 9, gives 128 + 9 = 137.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return run;
}

ChildRun run_child_signalled(const std::vector<std::string>& arguments, int signal_number, int after_ms,
                             int time_limit_ms) {
    ChildRun run;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        keep_journals_out_of_home();
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    const long long start = now_ms();
    // Signal 0 counts as already sent, so the loop never calls kill for it.
    bool signalled = signal_number == 0;
    int open_streams = 2;
    int fds_of[2] = {out[0], err[0]};
    std::string* into[2] = {&run.output, &run.error_output};
    while (open_streams > 0) {
        const long long now = now_ms();
        // Looked at once a round, and poll waits at most 20 ms, so the signal can go out slightly
        // late. If both streams end earlier, it is not sent.
        if (!signalled && now - start >= after_ms) {
            kill(pid, signal_number);
            signalled = true;
        }
        if (now - start >= time_limit_ms) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{fds_of[0], POLLIN, 0}, {fds_of[1], POLLIN, 0}};
        const int count = poll(fds, 2, 20);
        if (count < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            // A finished stream stays in the array as -1, which poll skips, so the other one keeps
            // its index and its target text.
            if (fds_of[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(fds_of[i], buffer, sizeof buffer);
            if (n <= 0) {
                close(fds_of[i]);
                fds_of[i] = -1;
                --open_streams;
            } else {
                into[i]->append(buffer, size_t(n));
            }
        }
    }
    for (const int fd : fds_of) {
        if (fd >= 0) close(fd);
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return run;
}

std::string build_dir() {
    const char* dir = std::getenv("EAROM_BUILD_DIR");
    // An empty variable counts as unset. The fallback is relative to the current folder.
    return dir != nullptr && *dir != '\0' ? dir : "build";
}


}  // namespace fakes
