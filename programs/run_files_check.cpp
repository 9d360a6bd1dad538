/*
 * Swaps in the given files backend, keeps the others, then refuses shared files.
 */
#include "programs/run_files_check.h"

#include "app/run_files.h"

void check_run_files(app::CommandLine& line, platform::Files& files) {
    platform::Backends backends = platform::installed();
    backends.files = &files;
    platform::install(backends);
    app::refuse_shared_files(line);
}
