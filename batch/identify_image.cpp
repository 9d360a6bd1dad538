/*
 * Matches a chip's or a file's cells against the known images and reports each exact match, or
 * else the nearest image with its differing cells and bits. Both entry points go through identify,
 * which gathers the known images itself and takes its wording from a Subject. For the chip, the
 * cells of that same read are then compared with the last logged read of the label. That second
 * comparison only adds a result line and leaves the exit status as it was.
 */
#include "batch/identify_image.h"

#include <cerrno>
#include <string_view>

#include "batch/chip_operations.h"
#include "batch/compare_images.h"
#include "batch/image_files.h"
#include "batch/known_images.h"
#include "batch/logged_reads.h"
#include "batch/report.h"
#include "batch/whole_reads.h"
#include "console/break_key.h"
#include "hardware/port_bridge.h"
#include "image/difference_patterns.h"
#include "image/sha1_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

// How the lines name what is identified: the chip, or the file.
struct Subject {
    ShownText prefix;     // "chip", "x.hex"
    std::string noun;     // in the cells' lines: "chip", "x.hex"
    std::string subject;  // in the pattern's line: "the chip", "x.hex"
    bool is_chip;         // its bits "read 1" rather than "are 1"
};

ShownText bits_text(const image::ImageComparison& difference, const Subject& subject) {
    ShownText text;
    // A count of zero leaves its part out, so the comma appears only between two parts. With 3
    // zeros and 2 ones in the known image, a chip gives "3 read 1 where it has 0, 2 read 0 where
    // it has 1"; a file has "are" in place of "read".
    const auto part = [&](int count, const char* words) {
        if (count == 0) return;
        if (!text.empty()) text += ", ";
        text += decimal(count) + (subject.is_chip ? for_count(count, " reads", " read") : for_count(count, " is", " are")) +
                words;
    };
    // The known image is A, the cells identified B.
    part(difference.zeros_in_a, " 1 where it has 0");
    part(difference.ones_in_a, " 0 where it has 1");
    return text;
}

ShownText where_known(const std::vector<std::string>& folders) {
    ShownText text;
    for (size_t i = 0; i < folders.size(); ++i) {
        // Only the last folder is joined with "or": three folders read "A, B or C", two read "A or
        // B".
        if (i > 0) text += i + 1 == folders.size() ? " or " : ", ";
        text += ShownName(folders[i]);
    }
    return text;
}

int identify(const OperationSettings& settings, const image::ChipCells& cells, const Subject& subject) {
    const std::vector<KnownImage> known = gather_known_images(settings, settings.known_folders);
    const Identification found = identify_cells(cells, known);
    // Several known images may hold the same cells, so each match gets its own line before the
    // status is returned.
    for (const KnownImage* image : found.exact) {
        report_result(subject.prefix + ": is " + ShownText::own(image->name) + " (" +
                                        ShownName(image->where) + ")");
    }
    if (!found.exact.empty()) return DONE_STATUS;
    if (found.nearest != nullptr) {
        const image::ImageComparison& difference = found.difference;
        const std::string& name = found.nearest->name;
        // The cells' lines must come first in this list, one per differing cell, because only that
        // many are printed and the rest are dropped.
        std::vector<ShownText> lines = difference_lines(*found.nearest->cells, cells, difference, name, subject.noun, 0);
        // The cells' lines; the count and the bits are said in one line here.
        for (size_t i = 0; i < difference.cells.size(); ++i) report_result(lines[i]);
        const size_t count = difference.cells.size();
        report_result(subject.prefix + ": " + counted(static_cast<long long>(count), "cell", "cells") + " from " +
                      ShownText::own(name) + " (bits: " + bits_text(difference, subject) + ")");
        if (const auto pattern = image::pattern_explaining(*found.nearest->cells, cells, difference)) {
            report_result(ShownText::own(pattern->text(name, subject.subject)));
        }
        return CHIP_DIFFERS_STATUS;
    }
    ShownText line =
        subject.prefix + ": none of " + counted(static_cast<long long>(known.size()), "known image", "known images");
    // The hint is for folders that yielded nothing; once any image is known, the count alone is
    // reported.
    if (known.empty() && !settings.known_folders.empty()) {
        line += "; put images or *.sha1 lists in " + where_known(settings.known_folders);
    }
    report_result(line);
    return CHIP_DIFFERS_STATUS;
}

// The last read of the label in the log, its lines read one by one.
std::optional<LoggedRead> last_read_of_label(const OperationSettings& settings) {
    LastLoggedRead last(settings.label);
    int handle = -1;
    int error;
    while ((error = FILE_OPEN_FOR_READING(settings.log.c_str(), handle)) == EINTR) ACT_ON_BREAK();
    // A log that does not exist yet is no fault, so it gets no note; write_drift then says that
    // there is no earlier read.
    if (error == ENOENT) return std::nullopt;
    if (error != 0) {
        report_note("cannot open the log " + ShownName(settings.log) + ": " + ERROR_NUMBER_TEXT(error) +
                                      "; no drift since the last read");
        return std::nullopt;
    }
    // Holds the piece of a line left over between blocks. A block ending in "ab\ncd" gives the
    // line "ab" and keeps "cd"; a next block "e\n" completes it to "cde".
    std::string pending;
    char buffer[65536];
    for (;;) {
        uint32_t count = 0;
        error = FILE_READ(handle, buffer, sizeof buffer, count);
        if (error == EINTR) continue;
        // End of file leaves error at 0, while a failed read keeps its number until the handle is
        // closed and the note is written.
        if (error != 0 || count == 0) break;
        pending.append(buffer, count);
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            // The view points into pending, so it is valid only until the erase below or the next
            // append.
            last.take(std::string_view(pending).substr(start, end - start));
        }
        pending.erase(0, start);
    }
    FILE_CLOSE(handle);
    if (error != 0) {
        report_note("cannot read the log " + ShownName(settings.log) + ": " + ERROR_NUMBER_TEXT(error) +
                                      "; no drift since the last read");
        return std::nullopt;
    }
    // A last line without a newline still counts; where the log ends in a newline, this passes an
    // empty line.
    last.take(pending);
    return last.found();
}

// How many cells changed since that read: none where the chip's SHA-1 is the
// one logged; otherwise counted against the file the read wrote, if it
// still holds what the read wrote.
ShownText drift(const OperationSettings& settings, const LoggedRead& read, const image::ChipCells& cells) {
    const std::string sha1 =
        image::sha1_text(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
    if (sha1 == read.chip_sha1) return "0 cells changed";
    const ShownText unknown = "the chip changed (its SHA-1 is another)";
    // read_whole_file takes "-" as standard input, so such a read must be turned away before the
    // file is opened.
    if (read.file.empty() || read.file == "-") return unknown;
    std::string content;
    if (!read_whole_file(read.file, content).empty() || image::sha1_text(content) != read.file_sha1) {
        return unknown + "; " + ShownName(read.file) + " no longer holds that read, so no cell is counted";
    }
    // A format given for this run says nothing about the logged file, so it is cleared and the
    // file's name, the settings' default or the content decides. The offset stays this run's.
    OperationSettings own = settings;
    own.format.reset();
    const ImageReading reading = read_image(own, read.file, content);
    // Matching file bytes do not prove a matching decode: another format or offset can give other
    // cells. Only cells with the logged chip SHA-1 may be counted against. The fault is tested
    // first, as a refused file has no image to hash.
    if (reading.result.fault || image::sha1_text(std::string_view(reinterpret_cast<const char*>(
                                    reading.result.image.cells.data()),
                                    reading.result.image.cells.size())) != read.chip_sha1) {
        return unknown;
    }
    // Counts cells, not bits: a cell with three changed bits adds one.
    const size_t changed = image::compare_images(reading.result.image.cells, cells).cells.size();
    return counted(static_cast<long long>(changed), "cell", "cells") + " changed";
}

void write_drift(const OperationSettings& settings, const image::ChipCells& cells) {
    if (settings.log.empty() || settings.label.empty()) return;
    const std::optional<LoggedRead> read = last_read_of_label(settings);
    if (!read) {
        report_result("no earlier read of label " + ShownName(settings.label) + " in " +
                                        ShownName(settings.log));
        return;
    }
    report_result("since the read of " + ShownText::own(minute_of(ShownName(read->time).text())) +
                                    " (label " + ShownName(settings.label) + "): " + drift(settings, *read, cells));
}

}  // namespace

int identify_chip(const OperationSettings& settings) {
    // The port's mode is set before the first access to the chip; identify_file needs no such
    // step.
    WRITE_8255('D', MODE_ALL_OUTPUTS);
    const WholeRead whole = read_whole_chip(settings, "identify", "the identification takes");
    const int status = identify(settings, whole.chip.cells, {"chip", "chip", "the chip", true});
    write_drift(settings, whole.chip.cells);
    // An exact match must not hide trouble met while reading, so the worse of the two statuses is
    // returned.
    return worse_status(status, whole.status);
}

int identify_file(const OperationSettings& settings, const std::string& file) {
    const image::ChipImage image = image_of_load_file(settings, file, NOTHING_IDENTIFIED);
    // The name in its shown form, not the raw one, because the pattern's line passes this string
    // through ShownText::own.
    const std::string name = shown_file(file).text();
    return identify(settings, image.cells, {shown_file(file), name, name, false});
}

}  // namespace batch
