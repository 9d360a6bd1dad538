#include "platform/process/parent_death.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace platform {

void end_with_parent(pid_t parent) {
    // Where prctl fails, the check below still catches a parent gone already.
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) kill(getpid(), SIGTERM);
}

}  // namespace platform
