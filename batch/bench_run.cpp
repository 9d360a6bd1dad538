#include "batch/bench_run.h"

#include <cstring>

#include "batch/chip_outcome.h"
#include "batch/report.h"
#include "batch/report_lines.h"
#include "batch/report_records.h"
#include "seam/seam.h"

namespace batch {
namespace {

// A chip of one round: its records as they come, and what they told.
struct Chip {
    RecordReader reader;
    ChipOutcome outcome;
    int status = FAULT_STATUS;
};

// With one programmer, the report installed for the round: the chip's
// events go into its outcome and its plain lines.
class Round final : public Report {
public:
    Round(const BenchPlan& plan, std::optional<BenchLines>& lines)
        : plan_(plan), lines_(lines), chips_(plan.names.size()), plain_(plan.program_name, LinesReport::LostResult::is_kept) {}

    void take(const Event& event) override {
        chips_.front().outcome.take(event);
        plain_.take(event);
    }

    void take(size_t chip, std::string_view bytes) {
        RecordReader& reader = chips_[chip].reader;
        reader.take(bytes);
        while (const std::optional<Event> event = reader.next()) show(chip, *event);
    }
    void at_end(size_t chip) {
        const RecordReader& reader = chips_[chip].reader;
        if (reader.malformed() || reader.holds_part()) fault(chip, "the programmer's report is cut off or garbled");
    }
    // The chip's status from how its child ended.
    void settle(size_t chip, const ChildEnded& end, int ending) {
        Chip& one = chips_[chip];
        one.status = end.status;
        if (end.start_error != 0) {
            const ShownText text = ShownText(end.fork_failed ? "cannot start a process for the programmer "
                                                             : "cannot make a pipe for the programmer ") +
                                   plan_.names[chip] + ": " + ERROR_NUMBER_TEXT(end.start_error);
            report_fault(text);
            one.outcome.message = text.text();
            one.status = FAULT_STATUS;
            return;
        }
        if (end.signal == 0) return;
        if (ending != 0 && end.signal == ending_signal_of_status(ending)) {
            one.status = ending;  // the ending passed on, before the child could note it
            return;
        }
        // A crash, or a signal from outside: the chip has failed.
        const char* abbreviation = sigabbrev_np(end.signal);
        const ShownText text = "ended by signal " + decimal(end.signal) +
                               (abbreviation != nullptr ? ShownText(" (") + abbreviation + ")" : ShownText());
        fault(chip, text);
        one.outcome.message = text.text();
        one.status = FAULT_STATUS;
    }
    const Chip& chip(size_t index) const { return chips_[index]; }
    // The error that stopped a result from reaching standard output, or 0.
    int lost_result() const { return lines_ ? lines_->output_error() : plain_.lost_result(); }

private:
    // A line of the bench's own about a chip: with several programmers after
    // the chip's name, else as the program's.
    void fault(size_t chip, const ShownText& text) { show(chip, FaultLine{text, !lines_}); }

    void show(size_t chip, const Event& event) {
        if (!lines_) return installed_report().take(event);
        chips_[chip].outcome.take(event);
        lines_->take(chip, event);
    }

    const BenchPlan& plan_;
    std::optional<BenchLines>& lines_;
    std::vector<Chip> chips_;
    LinesReport plain_;
};

}  // namespace

int run_bench(const BenchPlan& plan, const RunRound& run_round) {
    const size_t count = plan.names.size();
    int worst = DONE_STATUS;
    int ending = 0;
    int chips = 0;
    int good = 0;
    for (int round_number = 1;; ++round_number) {
        std::optional<BenchLines> lines;
        if (count > 1) lines.emplace(plan.names, plan.program_name, plan.rows);
        Round round(plan, lines);
        std::optional<ReportInstalled> installed;
        if (!lines) installed.emplace(round);
        const RoundEnded ended = run_round([&](size_t chip, std::string_view bytes) { round.take(chip, bytes); },
                                           [&](size_t chip) { round.at_end(chip); });
        if (ending == 0) ending = ended.ending;
        for (size_t i = 0; i < count; ++i) round.settle(i, ended.children[i], ending);
        installed.reset();
        if (lines) {
            lines->finish();
            if (const int error = lines->output_error()) {
                report_fault(ShownText("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(error));
            }
        }
        bool log_failed = false;
        for (size_t i = 0; i < count; ++i) {
            const Chip& chip = round.chip(i);
            // A result lost fails every chip of the round: a script must not take it for a good one.
            const int status = round.lost_result() != 0 ? worse_status(chip.status, FAULT_STATUS) : chip.status;
            ++chips;
            if (status == DONE_STATUS) ++good;
            worst = worse_status(worst, status);
            if (ending_signal_of_status(status) != 0 && ending == 0) ending = status;
            if (plan.log_handle < 0 || log_failed) continue;
            LogEntry entry = plan.log_entries[i];
            entry.status = status;
            entry.utc_seconds = chip.outcome.end ? chip.outcome.end->utc_seconds : PLATFORM_UTC_SECONDS();
            if (const int error = append_log_line(plan.log_handle, log_line(entry, chip.outcome))) {
                report_fault("cannot write the log " + plan.log_name + ": " + ERROR_NUMBER_TEXT(error) +
                             "; the run ends after this chip");
                worst = worse_status(worst, FAULT_STATUS);
                log_failed = true;
            }
        }
        if (const int late = TAKE_PENDING_BREAK(); late != 0 && ending == 0) {
            // As at the question: an ending signal is the run's status, the break key only ends it.
            ending = late;
            if (late != BREAK_KEY_STATUS) worst = worse_status(worst, late);
        }
        if (!plan.repeat || log_failed || ending != 0) break;
        const NextChip next = plan.ask_for_next_chip(round_number);
        if (!next.another) {
            worst = worse_status(worst, next.ending_status);
            break;
        }
    }
    if (plan.repeat) {
        const std::string summary =
            (counted(chips, "chip", "chips") + ": " + decimal(good) + " good, " + decimal(chips - good) + " not\n").text();
        if (const int error = FILE_WRITE(STANDARD_OUTPUT_HANDLE, summary.data(), static_cast<uint32_t>(summary.size()))) {
            report_fault(ShownText("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(error));
            worst = worse_status(worst, FAULT_STATUS);
        }
    }
    return worst;
}

}  // namespace batch
