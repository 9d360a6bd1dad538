// A bench of chips: one operation on several programmers at once (several
// --chip or --port) and on one chip after another (--repeat), each
// programmer's chip run by a child process that sends its events as records
// (report_records.h). This is the bench's policy: what it shows of each chip
// (prefixed lines and progress rows with several programmers, the plain
// lines of one chip with one), the line of a child ended by a signal that
// the bench did not send it, the log's line of each chip in the
// programmers' order, the next chip asked for between rounds, the count of
// chips at the end of --repeat, and the worst status of all. The processes
// themselves are started, read and waited for by the caller (run_round).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/bench_lines.h"
#include "batch/next_chip_prompt.h"
#include "batch/run_log.h"

namespace batch {

// How a programmer's child ended, as the parent saw it.
struct ChildEnded {
    int status = FAULT_STATUS;  // its exit status (128 and the signal's number for a signal)
    int signal = 0;             // the signal that killed it, 0 where it exited
    int start_error = 0;        // the error of a pipe or fork that failed: it never ran
    bool fork_failed = false;
};

// One round: a child a programmer, the bytes each sends given to take as
// they come and at_end called when its pipe is done; then each child's end,
// and the status of an ending (the break key, an ending signal) that the
// round passed on to its children, 0 for none.
struct RoundEnded {
    std::vector<ChildEnded> children;
    int ending = 0;
};
using RunRound = std::function<RoundEnded(const std::function<void(size_t chip, std::string_view bytes)>& take,
                                          const std::function<void(size_t chip)>& at_end)>;

struct BenchPlan {
    std::string program_name;
    std::vector<ShownName> names;      // one a programmer, in the order given
    std::vector<LogEntry> log_entries;  // each programmer's; status and time are the chip's
    bool repeat = false;
    int log_handle = -1;  // -1: no log
    ShownText log_name;
    // Several programmers on a terminal: the codes of their progress rows.
    std::optional<ProgressRows> rows;
    // With repeat, between two rounds.
    std::function<NextChip(int chips_done)> ask_for_next_chip;
};

// Runs the rounds with the report installed now for the bench's own lines
// (and, with one programmer, its chip's); returns the worst status.
int run_bench(const BenchPlan& plan, const RunRound& run_round);

}  // namespace batch
