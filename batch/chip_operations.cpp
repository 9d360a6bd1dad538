#include "batch/chip_operations.h"

#include <cerrno>
#include <array>
#include <optional>
#include <string_view>

#include "batch/journaled_write.h"
#include "batch/image_files.h"
#include "batch/read_manifest.h"
#include "batch/line_hint.h"
#include "batch/report.h"
#include "batch/whole_reads.h"
#include "console/break_key.h"
#include "console/keyboard.h"
#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/hex_digits.h"
#include "image/checksums.h"
#include "image/hex_dump.h"
#include "image/load_file.h"
#include "image/sha1_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

// The load file of the run, read and checked once for all its chips.
struct LoadedFile {
    std::string file;
    std::string sha1;
    image::ChipImage image;
};
std::optional<LoadedFile> loaded_file;

// The file read and checked whole; a fault ends the run before the chip is touched.
// what_is_spared ends the fault line: "nothing was written", "nothing was compared".
image::ChipImage load_image(const OperationSettings& settings, const std::string& file, const char* what_is_spared) {
    if (loaded_file && loaded_file->file == file) {
        report(FileUsed{file, loaded_file->sha1});
        return loaded_file->image;
    }
    std::string content;
    const image::ChipImage chip = image_of_file(settings, file, what_is_spared, &content);
    loaded_file = LoadedFile{file, image::sha1_text(content), chip};
    report(FileUsed{file, loaded_file->sha1});
    return chip;
}

}  // namespace

void learn_every_cell(const OperationSettings& settings, const image::ChipImage& known) {
    if (!settings.learn_every_cell) return;
    std::array<uint8_t, EAROM_CELLS> cells = known.cells;
    {
        ProgressReport progress(settings, "log read", EAROM_CELLS - known.given_count());
        int done = 0;
        for (int address = 0; address < EAROM_CELLS; ++address) {
            if (known.given[static_cast<size_t>(address)]) continue;
            ACT_ON_BREAK();
            progress.update(done++);
            cells[static_cast<size_t>(address)] = static_cast<uint8_t>(READ_EAROM(address));
        }
    }
    report(CellsKnown{cells});
}

namespace {

void learned_every_cell(const image::ChipImage& chip) { report(CellsKnown{chip.cells}); }

// The 8255 in mode 80h, as start-up leaves it for the menu.
void prepare_programmer() { WRITE_8255('D', MODE_ALL_OUTPUTS); }

struct WriteCounts {
    int written = 0;
    int already_held = 0;
};

}  // namespace

ShownText seconds_text(uint64_t us) {
    const uint64_t tenths = (us + 50'000) / 100'000;
    return decimal(static_cast<long long>(tenths / 10)) + "." + decimal(static_cast<long long>(tenths % 10)) + " s";
}

void write_and_read_back(int address, uint8_t value) {
    WRITE_EAROM(static_cast<int16_t>(address), value);
    const int back = READ_EAROM(address);
    if (back != value) {
        end_with_fault(ShownText::own("cell 0x" + hex_digits(static_cast<unsigned>(address), 3) + " reads back 0x" +
                                      hex_digits(static_cast<unsigned>(back), 2) + ", wrote 0x" + hex_digits(value, 2)));
    }
}

int write_journaled_cells(const OperationSettings& settings, JournaledWrite& journal, const JournaledWrite::Run& run,
                          const std::vector<journal::Cell>& cells, const char* operation, int left) {
    journal.begin(run, cells);
    report(CellsWritten{0});
    ProgressReport progress(settings, operation, static_cast<int>(cells.size()));
    int written = 0;
    for (const journal::Cell& cell : cells) {
        ACT_ON_BREAK();
        progress.update(written);
        write_and_read_back(cell.address, cell.new_value);
        journal.written(++written);
        report(CellsWritten{written});
    }
    journal.complete(left);
    return written;
}

namespace {

// Writes value into the cell (unless only_changed and it holds it already)
// and reads it back; a cell that reads back otherwise ends the run.
void write_cell(const OperationSettings& settings, int address, uint8_t value, WriteCounts& counts) {
    ACT_ON_BREAK();
    if (settings.only_changed && READ_EAROM(address) == value) {
        ++counts.already_held;
        return;
    }
    write_and_read_back(address, value);
    // Reported as it is read back: a fault or the break key later leaves the
    // log the cells written before it.
    report(CellsWritten{++counts.written});
}

ShownText held_note(const OperationSettings& settings, const WriteCounts& counts) {
    if (!settings.only_changed) return "";
    return "; " + counted(counts.already_held, "already held its value", "already held their value");
}

// A run with --only-changed that found every cell holding its value already:
// "all 3 cells already held their value; nothing written".
ShownText nothing_written(int already_held, const char* one, const char* many) {
    return for_count(already_held, "the ", "all ") + counted(already_held, one, many) + "; nothing written";
}

// Writes every cell the image gives, in address order, each read back. With
// the journal kept, first reads the old value of each (with -u, the same
// read tells which differ) and journals the cells to be written, on the
// disk before the first write pulse.
WriteCounts write_given_cells(const OperationSettings& settings, const image::ChipImage& chip, const char* operation,
                              const JournaledWrite::Run& run) {
    // The port first: a run that cannot reach its chip (its image in use)
    // leaves the journal's folder as it was.
    prepare_programmer();
    JournaledWrite journal(settings, NOTHING_WRITTEN_BESIDE_JOURNAL);
    WriteCounts counts;
    if (!journal.kept()) {
        report(CellsWritten{0});
        ProgressReport progress(settings, operation, chip.given_count());
        int done = 0;
        for (int address = 0; address < EAROM_CELLS; ++address) {
            if (!chip.given[static_cast<size_t>(address)]) continue;
            progress.update(done++);
            write_cell(settings, address, chip.cells[static_cast<size_t>(address)], counts);
        }
        return counts;
    }
    std::vector<journal::Cell> cells;
    {
        ProgressReport progress(settings, "journal", chip.given_count());
        int done = 0;
        for (int address = 0; address < EAROM_CELLS; ++address) {
            if (!chip.given[static_cast<size_t>(address)]) continue;
            ACT_ON_BREAK();
            progress.update(done++);
            const auto old_value = static_cast<uint8_t>(READ_EAROM(address));
            const uint8_t value = chip.cells[static_cast<size_t>(address)];
            if (settings.only_changed && old_value == value) {
                ++counts.already_held;
                continue;
            }
            cells.push_back({static_cast<uint16_t>(address), old_value, value});
        }
    }
    if (cells.empty()) {
        report(CellsWritten{0});
        return counts;
    }
    counts.written = write_journaled_cells(settings, journal, run, cells, operation);
    return counts;
}

// What a write of the image would do (--dry-run): with --only-changed each
// cell is read to see whether it holds its value already; nothing is written,
// and without --only-changed the port is not touched at all.
struct WritePlan {
    int to_write = 0;
    int already_held = 0;
};

WritePlan plan_writes(const OperationSettings& settings, const image::ChipImage& chip) {
    WritePlan plan;
    if (!settings.only_changed) {
        plan.to_write = chip.given_count();
        return plan;
    }
    prepare_programmer();
    ProgressReport progress(settings, "dry run", chip.given_count());
    int done = 0;
    for (int address = 0; address < EAROM_CELLS; ++address) {
        if (!chip.given[static_cast<size_t>(address)]) continue;
        ACT_ON_BREAK();
        progress.update(done++);
        if (READ_EAROM(address) == chip.cells[static_cast<size_t>(address)]) {
            ++plan.already_held;
        } else {
            ++plan.to_write;
        }
    }
    return plan;
}

ShownText held_plan_note(const OperationSettings& settings, const WritePlan& plan) {
    if (!settings.only_changed) return "";
    return ", " + counted(plan.already_held, "already holds its value", "already hold their value");
}

// "; about 4.1 s": the real run's time from the pauses' floor of its cell
// routines (a write and its read-back for each cell written, and a read first
// of each cell with --only-changed). The journal reads each cell to be
// written first, which -u does anyway: "; about 5.4 s with the journal, 4.1 s
// without".
ShownText about(const OperationSettings& settings, const WritePlan& plan) {
    const uint64_t us = static_cast<uint64_t>(plan.to_write) * (WRITE_EAROM_FLOOR_US + READ_EAROM_FLOOR_US);
    if (settings.only_changed) {
        return "; about " + seconds_text(us + static_cast<uint64_t>(plan.to_write + plan.already_held) * READ_EAROM_FLOOR_US);
    }
    if (!settings.journal.kept) return "; about " + seconds_text(us);
    return "; about " + seconds_text(us + static_cast<uint64_t>(plan.to_write) * READ_EAROM_FLOOR_US) +
           " with the journal, " + seconds_text(us) + " without";
}

image::ChipImage read_every_cell(const OperationSettings& settings, const char* operation) {
    image::ChipImage chip;
    ProgressReport progress(settings, operation, EAROM_CELLS);
    for (int address = 0; address < EAROM_CELLS; ++address) {
        ACT_ON_BREAK();
        progress.update(address);
        chip.cells[static_cast<size_t>(address)] = static_cast<uint8_t>(READ_EAROM(address));
        chip.given[static_cast<size_t>(address)] = true;
    }
    return chip;
}

// A file being written under a temporary name beside the file it is to
// replace; removed on every way out unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& final_name) {
        if (const int error = FILE_CREATE_REPLACEMENT(final_name.c_str(), file_)) {
            end_with_fault("cannot create a temporary file beside " + shown_file(final_name) + ": " +
                               ERROR_NUMBER_TEXT(error));
        }
        created_ = true;
    }
    ~TemporaryFile() {
        close();
        if (created_) FILE_REMOVE(file_.temporary);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int handle() const { return file_.handle; }
    std::string path() const { return file_.temporary; }
    // What the file replaces: the file that the name given names, through its links.
    const char* target() const { return file_.target; }
    void close() {
        if (file_.handle >= 0) FILE_CLOSE(file_.handle);
        file_.handle = -1;
    }
    void renamed() { created_ = false; }

private:
    REPLACEMENT_FILE file_{-1, {}, {}};
    bool created_ = false;
};

}  // namespace

void load_file_once(const OperationSettings& settings, const std::string& file, const char* what_is_spared) {
    load_image(settings, file, what_is_spared);
}

void forget_loaded_file() { loaded_file.reset(); }

image::ChipImage image_of_load_file(const OperationSettings& settings, const std::string& file,
                                    const char* what_is_spared) {
    return load_image(settings, file, what_is_spared);
}

int write_chip(const OperationSettings& settings, const std::string& file) {
    const image::ChipImage chip = load_image(settings, file, NOTHING_WRITTEN);
    if (settings.dry_run) {
        report(DryRun{});
        const WritePlan plan = plan_writes(settings, chip);
        report_result("would write " + counted(plan.to_write, "byte", "bytes") + " from " +
                                        shown_file(file) + held_plan_note(settings, plan) + about(settings, plan));
        return DONE_STATUS;
    }
    JournaledWrite::Run run = JournaledWrite::Run::named("write");
    run.file = file;
    run.file_sha1 = loaded_file->sha1;
    const WriteCounts counts = write_given_cells(settings, chip, "write", run);
    learn_every_cell(settings, chip);
    if (counts.written == 0) {
        report_result(nothing_written(counts.already_held, "byte already held its value",
                                                    "bytes already held their value"));
        return DONE_STATUS;
    }
    report_result("wrote " + counted(counts.written, "byte", "bytes") + " from " + shown_file(file) +
                                    ", every byte read back" + held_note(settings, counts));
    return DONE_STATUS;
}

int verify_chip(const OperationSettings& settings, const std::string& file) {
    const image::ChipImage chip = load_image(settings, file, NOTHING_COMPARED);
    prepare_programmer();
    int differ = 0;
    image::ChipImage held_cells = chip;
    // The direction of each wrong bit: a 1 where the file has 0 is most often
    // charge lost (or a byte never written), a 0 where it has 1 a cell not erased.
    int ones_for_zeros = 0;
    int zeros_for_ones = 0;
    {
        ProgressReport progress(settings, "verify", chip.given_count());
        int done = 0;
        for (int address = 0; address < EAROM_CELLS; ++address) {
            if (!chip.given[static_cast<size_t>(address)]) continue;
            ACT_ON_BREAK();
            progress.update(done++);
            const int held = READ_EAROM(address);
            held_cells.cells[static_cast<size_t>(address)] = static_cast<uint8_t>(held);
            const uint8_t wanted = chip.cells[static_cast<size_t>(address)];
            if (held == wanted) continue;
            ++differ;
            ones_for_zeros += __builtin_popcount(static_cast<unsigned>(held & ~wanted) & 0xFF);
            zeros_for_ones += __builtin_popcount(static_cast<unsigned>(~held & wanted) & 0xFF);
            progress.finish();
            std::string line = hex_digits(static_cast<unsigned>(address), 3) + ": chip " + hex_digits(static_cast<unsigned>(held), 2) +
                               ", file " + hex_digits(wanted, 2);
            if (settings.offset != 0) {
                line += " (file address " + hex_digits(static_cast<unsigned>(settings.offset + static_cast<uint64_t>(address)), 4) + ")";
            }
            report_result(ShownText::own(line));
        }
    }
    report(CellsDiffering{differ});
    learn_every_cell(settings, held_cells);
    const int given = chip.given_count();
    if (differ == 0) {
        report_result(for_count(given, "the ", "all ") + counted(given, "byte matches", "bytes match"));
        return DONE_STATUS;
    }
    report_result(decimal(differ) + " of " + counted(given, "byte", "bytes") +
                                    for_count(differ, " differs", " differ"));
    report_result("bits: " + decimal(ones_for_zeros) + for_count(ones_for_zeros, " reads", " read") +
                                    " 1 where the file has 0, " + decimal(zeros_for_ones) +
                                    for_count(zeros_for_ones, " reads", " read") + " 0 where the file has 1");
    return CHIP_DIFFERS_STATUS;
}

int blank_check(const OperationSettings& settings) {
    prepare_programmer();
    const image::ChipImage chip = read_every_cell(settings, "blank check");
    int differ = 0;
    int first = -1;
    for (int address = 0; address < EAROM_CELLS; ++address) {
        if (chip.cells[static_cast<size_t>(address)] == image::erased_cell) continue;
        if (first < 0) first = address;
        ++differ;
    }
    learned_every_cell(chip);
    report(CellsDiffering{differ});
    if (differ == 0) {
        report_result("blank: all " + decimal(EAROM_CELLS) + " cells hold FF");
        return DONE_STATUS;
    }
    report_result("not blank: " + counted(differ, "cell differs", "cells differ") + " from FF, " +
                                    for_count(differ, "at 0x", "the first at 0x") +
                                    ShownText::own(hex_digits(static_cast<unsigned>(first), 3)));
    return CHIP_DIFFERS_STATUS;
}

int fill_chip(const OperationSettings& settings, uint8_t value) {
    image::ChipImage chip;
    chip.cells.fill(value);
    chip.given.set();
    if (settings.dry_run) {
        report(DryRun{});
        const WritePlan plan = plan_writes(settings, chip);
        const ShownText byte = ShownText::own(hex_digits(value, 2));
        const ShownText what = settings.only_changed ? "would write " + counted(plan.to_write, "cell", "cells") + " with " +
                                                           byte + ", " +
                                                           counted(plan.already_held, "already holds it", "already hold it")
                                                     : "would fill " + decimal(EAROM_CELLS) + " cells with " + byte;
        report_result(what + about(settings, plan));
        return DONE_STATUS;
    }
    const WriteCounts counts =
        write_given_cells(settings, chip, "fill", JournaledWrite::Run::named("fill", hex_digits(value, 2)));
    report(CellsKnown{chip.cells});
    ShownText line = "filled " + decimal(EAROM_CELLS) + " cells with " + ShownText::own(hex_digits(value, 2));
    if (settings.only_changed) {
        line += "; " + decimal(counts.written) + " written, " + decimal(counts.already_held) + " already held it";
    }
    report_result(line);
    return DONE_STATUS;
}

int checksum_chip(const OperationSettings& settings) {
    prepare_programmer();
    const WholeRead whole = read_whole_chip(settings, "checksum", "the checksums take");
    report_result("chip: " + ShownText::own(image::checksums_text(image::checksums_of(whole.chip))));
    report_line_hint(whole.chip.cells);
    return whole.status;
}

int checksum_file(const OperationSettings& settings, const std::string& file) {
    const image::ChipImage chip = load_image(settings, file, NO_CHECKSUM_MADE);
    report_result(shown_file(file) + ": " + ShownText::own(image::checksums_text(image::checksums_of(chip))));
    return DONE_STATUS;
}

int dump_chip(const OperationSettings& settings) {
    prepare_programmer();
    // Standard output carries the dump: the verdict goes to standard error.
    const WholeRead whole = read_whole_chip(settings, "dump", "the dump shows", true);
    report(ResultText{image::canonical_hex_dump(whole.chip.cells.data(), whole.chip.cells.size()), "the dump"});
    report_line_hint(whole.chip.cells);
    return whole.status;
}

int set_cells(const OperationSettings& settings, uint16_t address, const std::vector<uint8_t>& values) {
    image::ChipImage chip;
    for (size_t i = 0; i < values.size(); ++i) {
        chip.cells[address + i] = values[i];
        chip.given[address + i] = true;
    }
    const ShownText from = " from 0x" + ShownText::own(hex_digits(address, 3));
    if (settings.dry_run) {
        report(DryRun{});
        const WritePlan plan = plan_writes(settings, chip);
        report_result("would set " + counted(plan.to_write, "cell", "cells") + from +
                                        held_plan_note(settings, plan) + about(settings, plan));
        return DONE_STATUS;
    }
    std::string argument = hex_digits(address, 3) + "=";
    for (size_t i = 0; i < values.size(); ++i) argument += (i == 0 ? "" : ",") + hex_digits(values[i], 2);
    const WriteCounts counts = write_given_cells(settings, chip, "set", JournaledWrite::Run::named("set", argument));
    learn_every_cell(settings, chip);
    if (counts.written == 0) {
        report_result(nothing_written(counts.already_held, "cell already held its value",
                                                    "cells already held their value"));
        return DONE_STATUS;
    }
    report_result("set " + counted(counts.written, "cell", "cells") + from + ", every byte read back" +
                                    held_note(settings, counts));
    return DONE_STATUS;
}

namespace {

// Refused before the chip is read: anything but a regular file, an existing
// file without --force, a link to nothing (it would put the file under a
// name never typed) without --force.
void refuse_unless_replaceable(const OperationSettings& settings, const std::string& file) {
    FILE_IDENTITY found;
    const int look = FILE_IDENTIFY(file.c_str(), found);
    if (look == 0 && found.kind == FILE_KIND::LINK_TO_NOTHING && !settings.force) {
        end_with_fault(shown_file(file) +
                       " is a symbolic link to a file that does not exist; give --force to create that file, or "
                       "name another");
    }
    const bool exists = look == 0 && found.kind != FILE_KIND::NONE && found.kind != FILE_KIND::LINK_TO_NOTHING;
    if (exists && found.kind != FILE_KIND::REGULAR_FILE) end_with_fault(shown_file(file) + " is not a regular file; name a file");
    if (exists && !settings.force) end_with_fault(shown_file(file) + " exists; give --force to replace it");
}

// The whole text into the temporary file, on the disk, the file closed.
void write_to_disk(TemporaryFile& temporary, const std::string& text, const std::string& file) {
    if (const int error = FILE_WRITE(temporary.handle(), text.data(), static_cast<uint32_t>(text.size()))) {
        end_with_fault("cannot write " + shown_file(temporary.path()) + ": " + ERROR_NUMBER_TEXT(error) + "; " +
                       shown_file(file) + " is unchanged");
    }
    if (const int error = FILE_FLUSH_TO_DISK(temporary.handle())) {
        end_with_fault("cannot flush " + shown_file(temporary.path()) + " to disk: " + ERROR_NUMBER_TEXT(error) + "; " +
                       shown_file(file) + " is unchanged");
    }
    temporary.close();
}

// what_else ends the fault line of a rename that fails: what is in place already.
void rename_into_place(const OperationSettings& settings, TemporaryFile& temporary, const std::string& file,
                       const ShownText& what_else) {
    if (const int error = FILE_RENAME(temporary.path().c_str(), temporary.target(), settings.force)) {
        if (error == EEXIST) end_with_fault(shown_file(file) + " exists; give --force to replace it" + what_else);
        end_with_fault("cannot rename " + shown_file(temporary.path()) + " to " + shown_file(file) + ": " +
                       ERROR_NUMBER_TEXT(error) + what_else);
    }
    temporary.renamed();
}

// The manifest names FILE without its folder: it lies beside it.
std::string name_in_folder(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

int read_chip(const OperationSettings& settings, const std::string& file) {
    const image::FileFormat format = image::format_to_write(settings.format, file, settings.default_format).format;
    const int address_bytes = image::s_record_address_bytes_for_file_name(file);
    if (file == "-") {
        // A raw image holds escape bytes and control characters that would drive the terminal.
        if (format == image::FileFormat::raw_binary && FILE_IS_TERMINAL(STANDARD_OUTPUT_HANDLE)) {
            end_with_fault("a raw image is not written to a terminal; redirect standard output, or give -F ihex");
        }
        prepare_programmer();
        // Standard output carries the image: the verdict goes to standard error.
        const WholeRead whole = read_whole_chip(settings, "read", "standard output holds", true);
        const std::string text = image::write_load_file(whole.chip, format, settings.offset, address_bytes);
        report(FileUsed{file, image::sha1_text(text)});
        report(ResultText{text, "the cells"});
        report_line_hint(whole.chip.cells);
        return whole.status;
    }

    const std::string manifest = manifest_name(file);
    refuse_unless_replaceable(settings, file);
    if (settings.manifest) refuse_unless_replaceable(settings, manifest);
    TemporaryFile temporary(file);
    std::optional<TemporaryFile> manifest_temporary;
    if (settings.manifest) manifest_temporary.emplace(manifest);
    prepare_programmer();
    const WholeRead whole = read_whole_chip(settings, "read", shown_file(file) + " holds");
    const std::string text = image::write_load_file(whole.chip, format, settings.offset, address_bytes);
    const std::string file_sha1 = image::sha1_text(text);
    write_to_disk(temporary, text, file);
    if (manifest_temporary) {
        const ManifestFacts facts{settings.program_name, settings.version, settings.programmer, settings.label,
                                  PLATFORM_UTC_SECONDS(), name_in_folder(file), format, file_sha1, whole.vote};
        write_to_disk(*manifest_temporary, manifest_text(facts), file);
    }
    // The break key ends the run here at the latest; after this both names are given at once.
    ACT_ON_BREAK();
    rename_into_place(settings, temporary, file, "");
    if (manifest_temporary) {
        rename_into_place(settings, *manifest_temporary, manifest,
                          "; " + shown_file(file) + " is written without its manifest");
    }
    report(FileUsed{file, file_sha1});
    ShownText line = "read " + decimal(EAROM_CELLS) + " cells into " + shown_file(file);
    if (settings.manifest) line += ", its manifest into " + shown_file(manifest);
    report_result(line);
    report_line_hint(whole.chip.cells);
    return whole.status;
}

}  // namespace batch
