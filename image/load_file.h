// Load files (the files that chip images travel in) to and from a ChipImage.
//
// Three formats: Intel hex, Motorola S-records and a raw binary image (cell 0
// first). A reader checks the whole file and gives either the image or the one
// fault that stops it; a fault's message names what is wrong ("bad checksum",
// "record cut short", "'G' is not a hexadecimal digit", "address 0x800 is past
// the chip (0x0 to 0x7FF)", ...), its line says where (0 for a raw image).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/chip_image.h"

namespace image {

enum class FileFormat { intel_hex, s_records, raw_binary };

// "ihex", "srec", "bin"; nothing for any other name.
std::optional<FileFormat> format_named(std::string_view name);
// The name format_named takes for it.
const char* format_name(FileFormat format);
// The format a file's bytes are in: ':' first is Intel hex, 'S' and a digit
// S-records, anything else a raw image. A byte-order mark and blanks, tabs
// and line ends before the first record are passed over.
FileFormat format_of_content(std::string_view content);
// The format that a file name's extension names (in any case): .bin .rom .img
// .raw raw; .s19 .s28 .s37 .srec .mot .sx S-records; .hex .ihx .ihex Intel
// hex; nothing for any other name.
std::optional<FileFormat> format_of_extension(std::string_view path);
// What decided a load file's format, in the order they are asked: the
// format given (-F), the name's extension (never for "-", a standard
// stream; so that a backup whose first cell holds ':' restores as it was
// written), a settings file's default, and last what the file's use needs:
// its content for a file read, Intel hex for a file written.
enum class FormatSource { given, extension, settings_default, last_resort };
struct ChosenFormat {
    FileFormat format;
    FormatSource source;
};
ChosenFormat format_to_read(std::optional<FileFormat> given, std::string_view path,
                            std::optional<FileFormat> settings_default, std::string_view content);
ChosenFormat format_to_write(std::optional<FileFormat> given, std::string_view path,
                             std::optional<FileFormat> settings_default);

// The S-records' least address length in bytes that the name asks for: 3 for
// .s28 (S2 records), 4 for .s37 (S3), 2 for any other (S1 while the
// addresses fit).
int s_record_address_bytes_for_file_name(std::string_view path);

// The file's addresses are taken relative to offset (see ImageBuilder).
LoadResult read_load_file(std::string_view content, FileFormat format, uint64_t offset = 0);
// Every cell of the image; addresses shifted by offset. S-records carry at
// least address_bytes bytes of address (2 to 4), more where the addresses
// need them.
std::string write_load_file(const ChipImage& image, FileFormat format, uint64_t offset = 0, int address_bytes = 2);

}  // namespace image
