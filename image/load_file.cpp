#include "image/load_file.h"

#include <cctype>

#include "image/intel_hex.h"
#include "image/raw_binary.h"
#include "image/s_records.h"

namespace image {

namespace {
struct FormatName {
    FileFormat format;
    const char* name;
};
constexpr FormatName FORMAT_NAMES[] = {
    {FileFormat::intel_hex, "ihex"}, {FileFormat::s_records, "srec"}, {FileFormat::raw_binary, "bin"}};
}  // namespace

std::optional<FileFormat> format_named(std::string_view name) {
    for (const FormatName& entry : FORMAT_NAMES) {
        if (name == entry.name) return entry.format;
    }
    return std::nullopt;
}

const char* format_name(FileFormat format) {
    for (const FormatName& entry : FORMAT_NAMES) {
        if (entry.format == format) return entry.name;
    }
    return "";
}

FileFormat format_of_content(std::string_view content) {
    // A text file may start with a byte-order mark and blank lines: what
    // follows them decides, so that such a file is not burned as raw bytes.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    const size_t first = content.find_first_not_of(" \t\r\n");
    content.remove_prefix(first == std::string_view::npos ? content.size() : first);
    if (!content.empty() && content[0] == ':') return FileFormat::intel_hex;
    if (content.size() >= 2 && content[0] == 'S' && std::isdigit(static_cast<unsigned char>(content[1]))) {
        return FileFormat::s_records;
    }
    return FileFormat::raw_binary;
}

namespace {

struct Extension {
    const char* name;  // lower case, without the dot
    FileFormat format;
    int address_bytes;  // the S-records' least address length
};

constexpr Extension EXTENSIONS[] = {
    {"bin", FileFormat::raw_binary, 2},  {"rom", FileFormat::raw_binary, 2}, {"img", FileFormat::raw_binary, 2},
    {"raw", FileFormat::raw_binary, 2},  {"s19", FileFormat::s_records, 2}, {"s28", FileFormat::s_records, 3},
    {"s37", FileFormat::s_records, 4},   {"srec", FileFormat::s_records, 2}, {"mot", FileFormat::s_records, 2},
    {"sx", FileFormat::s_records, 2},    {"hex", FileFormat::intel_hex, 2}, {"ihx", FileFormat::intel_hex, 2},
    {"ihex", FileFormat::intel_hex, 2},
};

const Extension* extension_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension;
    for (const char c : name.substr(dot + 1)) extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& known : EXTENSIONS) {
        if (extension == known.name) return &known;
    }
    return nullptr;
}

}  // namespace

std::optional<FileFormat> format_of_extension(std::string_view path) {
    const Extension* known = extension_of(path);
    if (known == nullptr) return std::nullopt;
    return known->format;
}

namespace {

// The first of the given format, the name's extension and the settings'
// default that says one; nothing when none does.
std::optional<ChosenFormat> format_named_for(std::optional<FileFormat> given, std::string_view path,
                                             std::optional<FileFormat> settings_default) {
    if (given) return ChosenFormat{*given, FormatSource::given};
    if (path != "-") {
        if (const auto extension = format_of_extension(path)) return ChosenFormat{*extension, FormatSource::extension};
    }
    if (settings_default) return ChosenFormat{*settings_default, FormatSource::settings_default};
    return std::nullopt;
}

}  // namespace

ChosenFormat format_to_read(std::optional<FileFormat> given, std::string_view path,
                            std::optional<FileFormat> settings_default, std::string_view content) {
    return format_named_for(given, path, settings_default)
        .value_or(ChosenFormat{format_of_content(content), FormatSource::last_resort});
}

ChosenFormat format_to_write(std::optional<FileFormat> given, std::string_view path,
                             std::optional<FileFormat> settings_default) {
    return format_named_for(given, path, settings_default)
        .value_or(ChosenFormat{FileFormat::intel_hex, FormatSource::last_resort});
}

int s_record_address_bytes_for_file_name(std::string_view path) {
    const Extension* known = extension_of(path);
    return known == nullptr ? 2 : known->address_bytes;
}

namespace {

// DOS and CP/M tools end a text file with a Ctrl-Z (1Ah) and pad it with more
// to the end of its last block, and the menu's passes take a record file's
// data as ending there: a Ctrl-Z in the file's tail, followed by nothing but
// padding, ends the text. A Ctrl-Z with records after it stays in the text
// and is refused as what it is.
std::string_view without_end_of_file_padding(std::string_view text) {
    const size_t last = text.find_last_not_of(std::string_view("\x1A \t\r\n\0", 6));
    const size_t tail = last == std::string_view::npos ? 0 : last + 1;
    const size_t mark = text.find('\x1A', tail);
    return mark == std::string_view::npos ? text : text.substr(0, mark);
}

}  // namespace

LoadResult read_load_file(std::string_view content, FileFormat format, uint64_t offset) {
    if (format != FileFormat::raw_binary) content = without_end_of_file_padding(content);
    switch (format) {
        case FileFormat::intel_hex: return read_intel_hex(content, offset);
        case FileFormat::s_records: return read_s_records(content, offset);
        case FileFormat::raw_binary: return read_raw_binary(content, offset);
    }
    return read_raw_binary(content, offset);
}

std::string write_load_file(const ChipImage& image, FileFormat format, uint64_t offset, int address_bytes) {
    switch (format) {
        case FileFormat::intel_hex: return write_intel_hex(image, offset);
        case FileFormat::s_records: return write_s_records(image, offset, address_bytes);
        case FileFormat::raw_binary: return write_raw_binary(image, offset);
    }
    return write_raw_binary(image, offset);
}

}  // namespace image
