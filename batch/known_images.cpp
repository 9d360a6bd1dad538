/*
 * Gathers chip images and SHA-1 lists from folders and compares a chip's cells with them.
 * gather_known_images builds the list, passing over files it cannot use with a note, so one bad
 * file does not stop the rest. identify_cells then looks for equal digests and, failing that, for
 * the image that differs in the fewest cells. Its result points into the list it was given, so
 * that list must outlive the result and stay unchanged.
 */
#include "batch/known_images.h"

#include <algorithm>
#include <string_view>

#include "batch/image_files.h"
#include "batch/report.h"
#include "image/load_file.h"
#include "image/sha1_list.h"
#include "image/sha1_text.h"
#include "seam/seam.h"

namespace batch {
namespace {

// Cuts at the last dot: "a.b.img" gives "a.b". A name whose last dot is its first character stays
// whole, so the stem is not empty.
std::string_view stem_of(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == 0 || dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The name must be longer than the suffix, so a file called just ".sha1" is no list. Case counts.
bool is_sha1_list(std::string_view name) {
    constexpr std::string_view SUFFIX = ".sha1";
    return name.size() > SUFFIX.size() && name.substr(name.size() - SUFFIX.size()) == SUFFIX;
}

// The digest is of the decoded cells, not of the file's bytes, so the same contents stored in two
// formats give one digest.
std::string sha1_of(const image::ChipCells& cells) {
    return image::sha1_text(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
}

void pass_over(const OperationSettings& settings, const ShownText& why) {
    report_note(why + "; passed over");
}

void add_image(const OperationSettings& settings, const std::string& path, std::string_view name,
               const std::string& content, std::vector<KnownImage>& known) {
    // A known image is a chip's image as it is: read by its name alone.
    OperationSettings own = settings;
    // The format and offset given for the run are cleared in a copy; left in place, they would
    // make known images be read wrongly.
    own.format.reset();
    own.default_format.reset();
    own.offset = 0;
    const ImageReading reading = read_image(own, path, content);
    if (reading.result.fault) {
        // A line of 0 means the fault belongs to no line, and the number is then left out of the
        // note.
        const int line = reading.result.fault->line;
        pass_over(settings, ShownText(ShownName(path)) + (line > 0 ? ":" + decimal(line) : ShownText()) + ": " +
                                ShownText::own(reading.result.fault->message));
        return;
    }
    const image::ChipCells& cells = reading.result.image.cells;
    known.push_back({ShownName(stem_of(name)).text(), path, sha1_of(cells), cells});
}

void add_list(const OperationSettings& settings, const std::string& path, const std::string& content,
              std::vector<KnownImage>& known) {
    const image::Sha1List list = image::read_sha1_list(content);
    for (const image::Sha1Entry& entry : list.entries) {
        // A list gives a digest but no cells, so its entries can match exactly but cannot be the
        // nearest image.
        known.push_back({ShownName(entry.name).text(), path, entry.sha1, std::nullopt});
    }
    if (!list.bad_lines.empty()) {
        const size_t bad = list.bad_lines.size();
        pass_over(settings, ShownText(ShownName(path)) + ":" + decimal(list.bad_lines.front()) + ": " +
                                (bad == 1 ? ShownText("a line") : decimal(static_cast<long long>(bad)) + " lines") +
                                " of neither 'SHA1  NAME' nor 'SHA1 (NAME) = SHA1', the first here");
    }
}

}  // namespace

std::vector<KnownImage> gather_known_images(const OperationSettings& settings, const std::vector<std::string>& folders) {
    std::vector<KnownImage> known;
    for (const std::string& folder : folders) {
        std::vector<std::string> names;
        const int error = FILE_LIST_FOLDER(folder.c_str(), names);
        // A folder that does not exist is skipped without a note; other failures to list one are
        // reported.
        if (error == ENOENT || error == ENOTDIR) continue;
        if (error != 0) {
            pass_over(settings, "cannot list " + ShownText(ShownName(folder)) + ": " + ERROR_NUMBER_TEXT(error));
            continue;
        }
        // Sorted so that the result does not hang on the order the system lists names in, which
        // would otherwise decide ties in identify_cells.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const bool list = is_sha1_list(name);
            if (!list && !image::format_of_extension(name)) continue;
            const std::string path = folder + "/" + name;
            FILE_IDENTITY found;
            // Tested before reading, so that folders and devices with a fitting name are not
            // opened as images.
            if (FILE_IDENTIFY(path.c_str(), found) != 0 || found.kind != FILE_KIND::REGULAR_FILE) continue;
            std::string content;
            const ShownText failure = read_whole_file(path, content);
            if (!failure.empty()) {
                pass_over(settings, failure);
                continue;
            }
            if (list) {
                add_list(settings, path, content, known);
            } else {
                add_image(settings, path, name, content, known);
            }
        }
    }
    return known;
}

Identification identify_cells(const image::ChipCells& cells, const std::vector<KnownImage>& known) {
    Identification found;
    const std::string sha1 = sha1_of(cells);
    for (const KnownImage& image : known) {
        // Every equal digest is collected, as one image may be known under several names.
        if (image.sha1 == sha1) found.exact.push_back(&image);
    }
    // An exact match makes the search for near ones needless, so nearest is left unset.
    if (!found.exact.empty()) return found;
    for (const KnownImage& image : known) {
        if (!image.cells) continue;
        image::ImageComparison difference = image::compare_images(*image.cells, cells);
        const size_t count = difference.cells.size();
        // Exactly NEAR_MATCH_CELLS differing cells still count as near.
        if (count > static_cast<size_t>(NEAR_MATCH_CELLS)) continue;
        // A tie keeps the earlier image: with counts 5, 3 and 3 the second is chosen.
        if (found.nearest != nullptr && count >= found.difference.cells.size()) continue;
        found.nearest = &image;
        found.difference = std::move(difference);
    }
    return found;
}

}  // namespace batch
