/*
 * Forks children that each write into a pipe of their own, and gathers their bytes and their ends
 * in the parent. The order is start for each child, then read_all, then wait_all: a child that
 * fills its pipe blocks until the parent reads, so waiting first could hang. All methods share the
 * list of children, where a pipe of -1 is closed or was never opened, and reaped means there is no
 * process to signal or wait for. An ending is passed on between rounds of poll and when a signal
 * interrupts a wait.
 */
#include "platform/process/child_processes.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process/parent_death.h"
#include "seam/backends.h"
#include "seam/exit_status.h"
#include "seam/seam.h"

#ifdef EAROM_COVERAGE
// gcc's coverage runtime (scripts/coverage): a child ends by _exit, which
// skips the runtime's own writing of the counts.
extern "C" void __gcov_dump();
#endif

namespace platform {

ChildProcesses::~ChildProcesses() {
    for (const Child& child : children_) {
        if (child.pipe >= 0) ::close(child.pipe);
    }
}

// The first status stays in ending_, while a later one still goes out as its own signal. A reaped
// child is skipped because the kernel may have given its pid to another process.
void ChildProcesses::pass_on_ending() {
    const int status = TAKE_PENDING_BREAK();
    if (status == 0) return;
    if (ending_ == 0) ending_ = status;
    for (const Child& child : children_) {
        if (child.pid > 0 && !child.reaped) kill(child.pid, ending_signal_of_status(status));
    }
}

void ChildProcesses::start(const std::function<int(int pipe)>& body) {
    Child& child = children_.emplace_back();
    // Set until the fork succeeds, so that a child that never ran is neither signalled nor waited
    // for, yet keeps its place and its start_error in the result of wait_all.
    child.reaped = true;
    int ends[2];
    if (pipe(ends) != 0) {
        child.end.start_error = errno;
        return;
    }
    // Taken before the fork, since getpid in the child gives the child's own id.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ends[0]);
        // The fork copied the read ends of the children started earlier. This child's own entry
        // still has pipe -1 here, so its read end is closed separately above.
        for (const Child& other : children_) {
            if (other.pipe >= 0) ::close(other.pipe);
        }
        end_with_parent(parent);
        const int status = body(ends[1]);
#ifdef EAROM_COVERAGE
        __gcov_dump();
#endif
        // _exit leaves alone the exit handlers and the buffered output copied from the parent,
        // which would otherwise run or be written twice.
        _exit(status & 0xFF);
    }
    // Kept before close can change errno. The parent must close its write end, or the pipe would
    // never come to its end in read_all.
    const int fork_error = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        child.end.start_error = fork_error;
        child.end.fork_failed = true;
        return;
    }
    child.pid = pid;
    child.pipe = ends[0];
    child.reaped = false;
}

void ChildProcesses::read_all(const std::function<void(size_t child, std::string_view bytes)>& take,
                              const std::function<void(size_t child)>& at_end) {
    for (;;) {
        std::vector<pollfd> watched;
        // owner[w] is the child behind watched[w]: with child 0 at its end and child 1 open,
        // watched[0] belongs to child 1.
        std::vector<size_t> owner;
        for (size_t i = 0; i < children_.size(); ++i) {
            if (children_[i].pipe < 0) continue;
            watched.push_back({children_[i].pipe, POLLIN, 0});
            owner.push_back(i);
        }
        if (watched.empty()) return;
        if (poll(watched.data(), watched.size(), -1) < 0) {
            pass_on_ending();
            continue;
        }
        for (size_t w = 0; w < watched.size(); ++w) {
            // Any event leads to a read, a hang-up without data too: that read returns 0 and ends
            // the pipe below. A read error other than EINTR also counts as the end.
            if (watched[w].revents == 0) continue;
            Child& child = children_[owner[w]];
            char buffer[65536];
            const ssize_t got = ::read(child.pipe, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                take(owner[w], std::string_view(buffer, static_cast<size_t>(got)));
                continue;
            }
            ::close(child.pipe);
            child.pipe = -1;
            at_end(owner[w]);
        }
        pass_on_ending();
    }
}

std::vector<ChildEnd> ChildProcesses::wait_all() {
    std::vector<ChildEnd> ends;
    for (Child& child : children_) {
        while (!child.reaped) {
            int raw = 0;
            const pid_t done = waitpid(child.pid, &raw, 0);
            if (done == child.pid) {
                child.reaped = true;
                // A child that exits with 3 gets status 3 and signal 0; one killed by SIGKILL gets
                // signal 9 and a status made from it.
                child.end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : status_of_killed_child(WTERMSIG(raw));
                child.end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
            } else if (done < 0 && errno == EINTR) {
                pass_on_ending();
            } else if (done < 0) {
                // Waiting again would not help after another error, so the entry keeps the status
                // 1 it began with.
                break;
            }
        }
        ends.push_back(child.end);
    }
    // Catches an ending noted after the last wait, so that ending() reports it.
    pass_on_ending();
    return ends;
}

}  // namespace platform
