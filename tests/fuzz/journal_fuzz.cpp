// Arbitrary bytes as a programmer's journal. The reader either takes every
// whole line or names the first that fails its checks (every line before it
// reads); what it takes survives a compaction unchanged; the planner's
// answers stay within the journal. Then the same bytes as the journal of a
// simulated chip, and --undo: a damaged journal is refused with
// "JOURNAL: record N is damaged; nothing undone" and not one write pulse; a
// readable one puts back the old value of every cell of the run it takes.
// Every other mutated input has each line's CRC-32 mended, so that a changed
// field reaches the checks behind the CRC (the input as mended is judged).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "batch/journal_file.h"
#include "batch/journal_history.h"
#include "batch/journal_record.h"
#include "image/checksums.h"
#include "platform/files/final_path.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

namespace {

using batch::journal::Journal;
using batch::journal::JournaledRun;
using reference::require;

bool same_runs(const Journal& a, const Journal& b) {
    if (a.runs.size() != b.runs.size()) return false;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        const JournaledRun& x = a.runs[i];
        const JournaledRun& y = b.runs[i];
        if (!(x.record == y.record) || x.end != y.end || x.cells_written != y.cells_written || x.left != y.left) {
            return false;
        }
    }
    return true;
}

void judge_reader(std::string_view bytes) {
    const batch::journal::JournalReading reading = batch::journal::read_journal(bytes);
    if (!reading.journal) {
        // The lines before the damaged one read.
        size_t end = 0;
        for (int line = 1; line < reading.damaged_record; ++line) {
            end = bytes.find('\n', end);
            require(end != std::string_view::npos, "the damaged record is past the journal's lines");
            ++end;
        }
        require(reading.damaged_record >= 1, "a damaged journal names no record");
        require(bytes.find('\n', end) != std::string_view::npos, "the damaged record is not a whole line");
        require(batch::journal::read_journal(bytes.substr(0, end)).journal.has_value(),
                "the lines before the damaged record do not read");
        return;
    }
    const Journal& journal = *reading.journal;
    const auto again = batch::journal::read_journal(batch::journal::compacted_text(journal, journal.runs.size()));
    require(again.journal && same_runs(*again.journal, journal), "the compacted journal reads otherwise");
    require(!again.journal->unfinished_tail && again.journal->spent_bytes == 0, "the compacted journal kept waste");
    const auto pruned = batch::journal::read_journal(batch::journal::compacted_text(journal, 1));
    require(pruned.journal && pruned.journal->runs.size() == std::min<size_t>(1, journal.runs.size()),
            "a journal pruned to its newest run reads otherwise");

    const std::vector<bool> undone = batch::journal::undone_runs(journal);
    const auto target = batch::journal::undo_target(journal, undone);
    if (target) require(*target < journal.runs.size() && !undone[*target], "--undo takes a run undone or absent");
    if (const auto cut = batch::journal::cut_short_run(journal, undone)) {
        require(cut->index < journal.runs.size(), "the run cut short is absent");
        require(journal.runs[cut->index].end != batch::journal::RunEnd::complete, "a complete run is reported cut short");
    }
    for (const JournaledRun& run : journal.runs) {
        std::vector<uint8_t> holds;
        for (const auto& cell : run.record.cells) holds.push_back(cell.new_value);
        const auto plan = batch::journal::plan_undo(run.record, holds, false);
        size_t differing = 0;
        for (const auto& cell : run.record.cells) differing += cell.new_value != cell.old_value;
        require(plan.put_back.size() == differing && plan.changed_since.empty(),
                "the undo of cells holding what the run wrote puts back other than the cells it changed");
    }
}

void judge_undo(const std::string& bytes) {
    const batch::journal::JournalReading reading = batch::journal::read_journal(bytes);
    // Runs of many cells cost a simulated second each: judged by the reader alone.
    std::optional<size_t> target;
    if (reading.journal) {
        // A full journal loses its oldest run to the undo's own: judged by the reader alone.
        if (reading.journal->runs.size() >= batch::JOURNAL_RUNS_KEPT) return;
        target = batch::journal::undo_target(*reading.journal, batch::journal::undone_runs(*reading.journal));
        if (target && reading.journal->runs[*target].record.cells.size() > 64) return;
    }
    const fakes::TempFolder folder;
    const std::string chip = (folder.path() / "c.img").string();
    fakes::ProgramRig rig;
    rig.port.keeps_trace = false;
    rig.keyboard.keeps_screens = false;
    rig.programmer.set_write_time_us(100);
    std::filesystem::create_directories(rig.journal_folder);
    const std::string journal =
        rig.journal_folder + "/" + batch::journal_file_name(batch::ProgrammerKind::chip_image, platform::final_path(chip));
    std::ofstream(journal, std::ios::binary) << bytes;
    if (target) {
        for (const auto& cell : reading.journal->runs[*target].record.cells) {
            fakes::set_image_cell(chip, cell.address, cell.new_value);
        }
    }
    const int status = rig.run({"--chip=" + chip, "-q", "--undo"});
    const std::string& errors = rig.files.standard_error;
    if (!reading.journal) {
        require(status == 1, "a damaged journal did not end with status 1");
        require(rig.programmer.write_pulses() == 0, "a damaged journal reached the chip");
        require(errors == journal + ": record " + std::to_string(reading.damaged_record) + " is damaged; nothing undone\n",
                "a damaged journal's line is wrong: " + errors);
        return;
    }
    if (!target) {
        require(status == 1 && errors.find("no run to undo on ") != std::string::npos,
                "a journal with nothing to undo did not say so: " + errors);
        require(rig.programmer.write_pulses() == 0, "nothing to undo, yet the chip was written");
        return;
    }
    require(status == 0, "the undo of a readable journal did not end with status 0: " + errors);
    for (const auto& cell : reading.journal->runs[*target].record.cells) {
        require(rig.programmer.cell(cell.address) == cell.old_value, "a cell did not get its old value back");
    }
}

// Each line shaped as a journal line given the CRC-32 of its record.
void mend_crcs(uint8_t* data, size_t size) {
    constexpr std::string_view start = "{\"crc32\":\"";
    constexpr std::string_view key = "\",\"record\":";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t begin = 0; begin < size;) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = size;
        const std::string_view line = text.substr(begin, end - begin);
        const size_t inner = start.size() + 8 + key.size();
        if (line.size() > inner && line.substr(0, start.size()) == start &&
            line.substr(start.size() + 8, key.size()) == key && line.back() == '}') {
            const uint32_t crc = image::crc32_of(line.substr(inner, line.size() - inner - 1));
            static const char digits[] = "0123456789abcdef";
            for (int i = 0; i < 8; ++i) data[begin + start.size() + size_t(i)] = uint8_t(digits[(crc >> (28 - 4 * i)) & 0xF]);
        }
        begin = end + 1;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 2 == 0) mend_crcs(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    judge_reader(bytes);
    judge_undo(bytes);
    return 0;
}
