// A round of child processes, one a programmer of a bench: each started by
// fork with a pipe to its parent, the pipes read as the children write
// them, the break key and the ending signals passed on to every child, every
// child waited for. Each child asks to end with its parent (parent_death.h).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>
#include <vector>

namespace platform {

// How a child ended.
struct ChildEnd {
    int status = 1;        // its exit status; 128 and the signal's number for a signal that killed it
    int signal = 0;        // the signal that killed it; 0 where it exited
    int start_error = 0;   // the error number of a pipe or fork that failed: it never ran
    bool fork_failed = false;  // with start_error: the fork failed, not the pipe
};

class ChildProcesses {
public:
    ChildProcesses() = default;
    // Closes the pipes left open; the children are not stopped.
    ~ChildProcesses();
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // Starts a child that runs body with its end of the pipe (every other
    // child's pipe closed in it) and ends with the status body returns.
    void start(const std::function<int(int pipe)>& body);
    // Reads every child's pipe until each is at its end: take gets what a
    // child wrote as it comes, at_end is called once its pipe is done.
    void read_all(const std::function<void(size_t child, std::string_view bytes)>& take,
                  const std::function<void(size_t child)>& at_end);
    // Waits for every child, in the order they were started.
    std::vector<ChildEnd> wait_all();
    // The status of the first ending passed on to the children (the break
    // key's, an ending signal's), 0 for none.
    int ending() const { return ending_; }

private:
    struct Child {
        pid_t pid = -1;
        int pipe = -1;
        bool reaped = false;
        ChildEnd end;
    };
    // The break key or an ending signal noted since: sent on to every child still running.
    void pass_on_ending();

    std::vector<Child> children_;
    int ending_ = 0;
};

}  // namespace platform
