#include "batch/image_files.h"

#include <cerrno>
#include <string_view>

#include "batch/output_lines.h"
#include "console/break_key.h"
#include "console/keyboard.h"
#include "seam/seam.h"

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

}  // namespace

ShownText shown_name(const std::string& file) {
    return file == "-" ? ShownText("standard input") : ShownText(ShownName(file));
}

ShownText read_whole_file(const std::string& file, std::string& content) {
    content.clear();
    OpenForReading source;
    if (file != "-") {
        int handle = STANDARD_INPUT_HANDLE;
        int error;
        // Opening a FIFO waits for its writer: the break key and the ending
        // signals end that wait with their own statuses.
        while ((error = FILE_OPEN_FOR_READING(file.c_str(), handle)) == EINTR) ACT_ON_BREAK();
        if (error != 0) return "cannot open " + shown_name(file) + ": " + ERROR_NUMBER_TEXT(error);
        source.handle = handle;
    }
    char buffer[65536];
    for (;;) {
        uint32_t count = 0;
        const int error = FILE_READ(source.handle, buffer, sizeof buffer, count);
        if (error == EINTR) {
            // Nothing was read: the break key ends the run, anything else reads on.
            ACT_ON_BREAK();
            continue;
        }
        if (error != 0) return "cannot read " + shown_name(file) + ": " + ERROR_NUMBER_TEXT(error);
        if (count == 0) return "";
        content.append(buffer, count);
        if (content.size() > LARGEST_LOAD_FILE) {
            return shown_name(file) + " is larger than 16 MiB: no load file for a 2048-byte chip is";
        }
    }
}

ImageReading read_image(const OperationSettings& settings, const std::string& file, const std::string& content) {
    // -F, else the name's extension (as --read chose it, so that a backup
    // whose first cell holds ':' restores), else a settings file's default,
    // else the content; for the hint of a refusal, what decided.
    std::optional<image::FileFormat> format = settings.format;
    const char* decided_by = "its name";
    if (!format && file != "-") format = image::format_of_extension(file);
    if (!format && settings.default_format) {
        format = settings.default_format;
        decided_by = "the settings' format";
    }
    if (!format) {
        format = image::format_of_content(content);
        decided_by = "its first bytes";
    }
    ImageReading reading{image::read_load_file(content, *format, settings.offset), *format, decided_by};
    // A file of nothing but an end record burns nothing: refused like an empty one.
    if (!reading.result.fault && reading.result.image.given_count() == 0) {
        reading.result.fault = image::LoadFault{0, "no data record"};
    }
    return reading;
}

ShownText refusal_text(const OperationSettings& settings, const ImageReading& reading, const std::string& content,
                       const char* what_is_spared) {
    // The load file's fault shows the file's own bytes through quoted_word.
    ShownText text = ShownText::own(reading.result.fault->message) + "; " + what_is_spared;
    if (!settings.format && reading.format != image::FileFormat::raw_binary && may_be_a_raw_image(content)) {
        text += ShownText(" (read as text from ") + reading.decided_by + "; give -F bin for a raw image)";
    }
    return text;
}

image::ChipImage image_of_file(const OperationSettings& settings, const std::string& file,
                               const char* what_is_spared, std::string* content_out) {
    std::string content;
    const ShownText failure = read_whole_file(file, content);
    if (!failure.empty()) {
        write_fault_line(settings, failure);
        END_PROGRAM(FAULT_STATUS);
    }
    const ImageReading reading = read_image(settings, file, content);
    if (reading.result.fault) {
        write_file_fault_line(file, reading.result.fault->line, refusal_text(settings, reading, content, what_is_spared));
        END_PROGRAM(FAULT_STATUS);
    }
    if (content_out != nullptr) *content_out = std::move(content);
    return reading.result.image;
}

}  // namespace batch
