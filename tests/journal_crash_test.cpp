// A journaled --write of a short file cut at every seam call in turn (each
// register access, each file call): the k-th call fails, or the run ends
// there as kill -9 ends it, or as a power cut does (what was not flushed to
// disk is lost), for every k. Then --undo: the chip
// holds exactly its old cells again (or nothing had been written, and the
// journal says so), the journal reads whole, and no file but the journal
// changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "batch/journal_file.h"
#include "batch/journal_record.h"
#include "platform/files/final_path.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"
#include "tests/support/seam_cut.h"

using fakes::ProgramRig;
using fakes::SeamCut;
using fakes::TempFolder;

namespace {

// What the chip held before the write: the file gives 10h to 13h, 12h the value it holds.
const std::map<int, uint8_t> OLD_CELLS = {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0xA2}, {0x13, 0x44}, {0x14, 0x55}};

std::string short_file() {
    return fakes::hex_record(0x10, {0xA0, 0xA1, 0xA2, 0xA3}) + "\n" + fakes::end_record() + "\n";
}

// In the image the run's --chip names, and on the rig's board, which shows them.
void give_old_cells(ProgramRig& rig, const std::string& image) {
    for (const auto& [address, value] : OLD_CELLS) {
        fakes::set_image_cell(image, address, value);
        rig.programmer.set_cell(address, value);
    }
}

// The run's own files: the chip image (its cells are checked apart), the
// journal, and a replacement of the journal left by a run cut before its rename.
bool is_the_runs_own(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name == "c.img" || name.find(".journal") != std::string::npos;
}

// Every file below the folders but the run's own, with its contents.
std::map<std::string, std::string> other_files(const std::vector<std::filesystem::path>& folders) {
    std::map<std::string, std::string> files;
    for (const auto& folder : folders) {
        std::error_code missing;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, missing);
             !missing && it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_regular_file() && !is_the_runs_own(it->path())) files[it->path()] = fakes::read_file(it->path());
        }
    }
    return files;
}

// The journal files in the folder, read.
std::vector<std::string> journals_in(const std::string& folder) {
    std::vector<std::string> texts;
    std::error_code missing;
    for (auto it = std::filesystem::directory_iterator(folder, missing);
         !missing && it != std::filesystem::directory_iterator(); ++it) {
        if (it->path().extension() == ".journal") texts.push_back(fakes::read_file(it->path()));
    }
    return texts;
}

struct Tally {
    int undone = 0;       // cells had been written, and --undo put them back
    int not_begun = 0;    // nothing had been written, and the journal held no run to undo
    int nothing_yet = 0;  // a run journaled, no cell changed yet: the undo wrote nothing
};

// One cut run and the --undo after it; failures name the cut.
void cut_and_undo(SeamCut::Kind kind, uint64_t k, Tally& tally) {
    const char* how = kind == SeamCut::Kind::fails ? "call fails: " : kind == SeamCut::Kind::ends ? "killed at call " : "power cut at call ";
    SCOPED_TRACE(how + std::to_string(k));
    const TempFolder folder;
    const std::string file = folder.write("short.hex", short_file());
    const std::string chip = "--chip=" + (folder.path() / "c.img").string();
    ProgramRig rig;
    give_old_cells(rig, (folder.path() / "c.img").string());
    const auto old_chip = fakes::chip_of(rig);
    const std::vector<std::filesystem::path> watched = {folder.path(),
                                                        std::filesystem::path(rig.journal_folder).parent_path()};
    const auto before = other_files(watched);

    SeamCut cut(rig.port, rig.files);
    cut.cut_at = k;
    cut.kind = kind;
    rig.seam_cut = &cut;
    rig.run({chip, "-q", "-w", file});
    rig.seam_cut = nullptr;
    ASSERT_TRUE(cut.reached());
    const bool changed = fakes::chip_of(rig) != old_chip;
    for (const std::string& text : journals_in(rig.journal_folder)) {
        EXPECT_TRUE(batch::journal::read_journal(text).journal) << "the journal after the cut";
    }

    rig.files.standard_output.clear();
    rig.files.standard_error.clear();
    const int status = rig.run({chip, "-q", "--undo"});
    EXPECT_EQ(fakes::chip_of(rig), old_chip) << rig.files.standard_output << rig.files.standard_error;
    if (status == 0) {
        EXPECT_EQ(rig.files.standard_output.rfind("undid --write=" + file + " of ", 0), 0u) << rig.files.standard_output;
        if (changed) {
            ++tally.undone;
        } else {
            ++tally.nothing_yet;
        }
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(changed) << "cells were written with no run to undo";
        EXPECT_NE(rig.files.standard_error.find("no run to undo on "), std::string::npos) << rig.files.standard_error;
        ++tally.not_begun;
    }
    const std::vector<std::string> journals = journals_in(rig.journal_folder);
    EXPECT_LE(journals.size(), 1u);
    for (const std::string& text : journals) EXPECT_TRUE(batch::journal::read_journal(text).journal);
    EXPECT_EQ(other_files(watched), before);
}

// The seam calls of the whole uncut run.
uint64_t calls_of_a_whole_run() {
    const TempFolder folder;
    const std::string file = folder.write("short.hex", short_file());
    ProgramRig rig;
    give_old_cells(rig, (folder.path() / "c.img").string());
    SeamCut count(rig.port, rig.files);
    rig.seam_cut = &count;
    EXPECT_EQ(rig.run({"--chip=" + (folder.path() / "c.img").string(), "-q", "-w", file}), 0)
        << rig.files.standard_error;
    return count.calls();
}

TEST(JournalCrash, AWriteCutAtEverySeamCallIsUndoneToExactlyItsOldCells) {
    // The cut stands for what a flush to disk guards against: in memory
    // (tmpfs) each of the thousands of flushes costs nothing.
    if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    const uint64_t total = calls_of_a_whole_run();
    ASSERT_GT(total, 100u);
    RecordProperty("seam_calls", std::to_string(total));
    for (const SeamCut::Kind kind : {SeamCut::Kind::fails, SeamCut::Kind::ends, SeamCut::Kind::power_cut}) {
        Tally tally;
        for (uint64_t k = 1; k <= total; ++k) {
            cut_and_undo(kind, k, tally);
            if (HasFatalFailure()) return;
        }
        // Every kind of cut was met: before the record, between it and the
        // first pulse, and after cells were written.
        EXPECT_GT(tally.not_begun, 0);
        EXPECT_GT(tally.nothing_yet, 0);
        EXPECT_GT(tally.undone, 0);
    }
}

// A journal of 100 runs is written anew, without its oldest, by the run
// that finds it full: cut at every seam call, it reads whole, with its old
// runs or its new ones, and the cut run is undone as ever.
TEST(JournalCrash, APruneCutAtEverySeamCallLeavesAWholeJournal) {
    if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
    // 100 runs that changed nothing (cell 7FF: FF for FF), each complete.
    std::string full;
    for (int number = 1; number <= 100; ++number) {
        batch::journal::RunRecord run;
        run.number = number;
        run.utc_seconds = 1'797'000'000 + number;
        run.program = "earom-sim";
        run.version = "1";
        run.programmer = "c.img";
        run.operation = "set";
        run.argument = "7FF=FF";
        run.cells = {{0x7FF, 0xFF, 0xFF}};
        full += batch::journal::run_line(run) + batch::journal::mark_line({batch::journal::MarkKind::complete, number, 0, 0});
    }
    const auto run_cut = [&](SeamCut::Kind kind, uint64_t k, uint64_t* calls) {
        const TempFolder folder;
        const std::string chip_path = (folder.path() / "c.img").string();
        ProgramRig rig;
        give_old_cells(rig, chip_path);
        const auto old_chip = fakes::chip_of(rig);
        std::filesystem::create_directories(rig.journal_folder);
        const std::string journal = rig.journal_folder + "/" +
                                    batch::journal_file_name(batch::ProgrammerKind::chip_image,
                                                             platform::final_path(chip_path));
        std::ofstream(journal, std::ios::binary) << full;
        SeamCut cut(rig.port, rig.files);
        cut.cut_at = k;
        cut.kind = kind;
        rig.seam_cut = &cut;
        // Counting: the calls up to the first write pulse (the journal is
        // written anew before it; the calls after, the test above cuts).
        if (calls != nullptr) {
            rig.port.at_each_access = [&] {
                if (*calls == 0 && rig.programmer.write_pulses() == 1) *calls = cut.calls();
            };
        }
        rig.run({"--chip=" + chip_path, "-q", "--set=10=01"});
        rig.seam_cut = nullptr;
        if (calls != nullptr) return;
        const auto after_cut = batch::journal::read_journal(fakes::read_file(journal));
        ASSERT_TRUE(after_cut.journal) << "damaged at " << after_cut.damaged_record;
        const size_t runs = after_cut.journal->runs.size();
        // The old journal, or the new one with or without the cut run's record.
        EXPECT_TRUE(runs == 100 || runs == 99) << runs;
        EXPECT_EQ(rig.run({"--chip=" + chip_path, "-q", "--undo"}), 0) << rig.files.standard_error;
        EXPECT_EQ(fakes::chip_of(rig), old_chip);
        const auto after_undo = batch::journal::read_journal(fakes::read_file(journal));
        ASSERT_TRUE(after_undo.journal);
        EXPECT_LE(after_undo.journal->runs.size(), 100u);
        // Nothing but the journal (and a replacement of it cut before its rename).
        for (const auto& entry : std::filesystem::directory_iterator(rig.journal_folder)) {
            EXPECT_NE(entry.path().filename().string().find(std::filesystem::path(journal).filename().string()),
                      std::string::npos)
                << entry.path();
        }
    };
    uint64_t total = 0;
    run_cut(SeamCut::Kind::fails, 0, &total);
    ASSERT_GT(total, 20u);
    for (const SeamCut::Kind kind : {SeamCut::Kind::fails, SeamCut::Kind::ends, SeamCut::Kind::power_cut}) {
        for (uint64_t k = 1; k <= total; ++k) {
            SCOPED_TRACE("cut kind " + std::to_string(int(kind)) + " at call " + std::to_string(k));
            run_cut(kind, k, nullptr);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
