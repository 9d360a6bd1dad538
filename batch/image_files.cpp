#include "batch/image_files.h"

#include <cerrno>
#include <string_view>

#include "batch/report.h"
#include "console/break_key.h"
#include "console/keyboard.h"
#include "seam/seam.h"
#include "seam/whole_file.h"

namespace batch {
namespace {

// A file open for reading, closed on every way out (standard input stays open).
struct OpenForReading {
    int handle = STANDARD_INPUT_HANDLE;
    ~OpenForReading() {
        if (handle != STANDARD_INPUT_HANDLE) FILE_CLOSE(handle);
    }
};

// Whether a file refused as text may be a raw image that merely starts like
// text (cell 0 holding 3Ah, ':'): it holds a byte that no record file holds.
bool may_be_a_raw_image(std::string_view content) {
    for (const char c : content) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x7F) return true;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != 0 && byte != CTRL_Z) return true;
    }
    return false;
}

// For the hint of a refusal: what decided that a file was read as text.
const char* decided_by(image::FormatSource source) {
    switch (source) {
        case image::FormatSource::extension: return "its name";
        case image::FormatSource::settings_default: return "the settings' format";
        default: return "its first bytes";
    }
}

}  // namespace

ShownText read_whole_file(const std::string& file, std::string& content) {
    content.clear();
    OpenForReading source;
    if (file != "-") {
        int handle = STANDARD_INPUT_HANDLE;
        int error;
        // Opening a FIFO waits for its writer: the break key and the ending
        // signals end that wait with their own statuses.
        while ((error = FILE_OPEN_FOR_READING(file.c_str(), handle)) == EINTR) ACT_ON_BREAK();
        if (error != 0) return "cannot open " + shown_file(file) + ": " + ERROR_NUMBER_TEXT(error);
        source.handle = handle;
    }
    const int error = read_to_end(
        [&](char* bytes, uint32_t capacity, uint32_t& count) {
            return FILE_READ(source.handle, bytes, capacity, count);
        },
        // Nothing was read: the break key ends the run, anything else reads on.
        [] { ACT_ON_BREAK(); }, LARGEST_LOAD_FILE, content);
    if (error == EFBIG) {
        return shown_file(file) + " is larger than 16 MiB, too large for a load file of a " + decimal(EAROM_CELLS) +
               "-byte chip";
    }
    if (error != 0) return "cannot read " + shown_file(file) + ": " + ERROR_NUMBER_TEXT(error);
    return "";
}

ImageReading read_image(const OperationSettings& settings, const std::string& file, const std::string& content) {
    const image::ChosenFormat chosen = image::format_to_read(settings.format, file, settings.default_format, content);
    ImageReading reading{image::read_load_file(content, chosen.format, settings.offset), chosen};
    // A file of nothing but an end record burns nothing: refused like an empty one.
    if (!reading.result.fault && reading.result.image.given_count() == 0) {
        reading.result.fault = image::LoadFault{0, "no data record"};
    }
    return reading;
}

ShownText refusal_text(const ImageReading& reading, const std::string& content, const char* what_is_spared) {
    // The load file's fault shows the file's own bytes through quoted_word.
    ShownText text = ShownText::own(reading.result.fault->message) + "; " + what_is_spared;
    if (reading.chosen.source != image::FormatSource::given &&
        reading.chosen.format != image::FileFormat::raw_binary && may_be_a_raw_image(content)) {
        text += ShownText(" (read as text from ") + decided_by(reading.chosen.source) + "; give -F bin for a raw image)";
    }
    return text;
}

image::ChipImage image_of_file(const OperationSettings& settings, const std::string& file,
                               const char* what_is_spared, std::string* content_out) {
    std::string content;
    const ShownText failure = read_whole_file(file, content);
    if (!failure.empty()) end_with_fault(failure);
    const ImageReading reading = read_image(settings, file, content);
    if (reading.result.fault) {
        report_file_fault(file, reading.result.fault->line, refusal_text(reading, content, what_is_spared));
        END_PROGRAM(FAULT_STATUS);
    }
    if (content_out != nullptr) *content_out = std::move(content);
    return reading.result.image;
}

}  // namespace batch
