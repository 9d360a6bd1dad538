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
// The format a file's bytes are in: ':' first is Intel hex, 'S' and a digit
// S-records, anything else a raw image. A byte-order mark and blanks, tabs
// and line ends before the first record are passed over.
FileFormat format_of_content(std::string_view content);
// The format that a file name's extension asks for, for writing: .bin .rom
// .img raw, .s19 .srec .mot S-records, anything else Intel hex.
FileFormat format_for_file_name(std::string_view path);

// The file's addresses are taken relative to offset (see ImageBuilder).
LoadResult read_load_file(std::string_view content, FileFormat format, uint64_t offset = 0);
// Every cell of the image; addresses shifted by offset.
std::string write_load_file(const ChipImage& image, FileFormat format, uint64_t offset = 0);

}  // namespace image
