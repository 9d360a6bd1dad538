// Chip images read from files: the whole file, its format chosen, its
// records checked. The run's load file, the two images --compare takes, the
// file --identify=FILE names and every known image come this way.
#pragma once

#include <string>

#include "batch/operation_settings.h"
#include "image/chip_image.h"
#include "image/load_file.h"
#include "seam/shown_text.h"

namespace batch {

// No load file for a 2 KiB chip comes near this; a larger one (a device, a
// wrong name) is refused before it fills the memory.
inline constexpr size_t LARGEST_LOAD_FILE = 16u << 20;

// The whole file ("-": standard input) into content: an empty text, or what
// stopped it ("cannot open x.hex: No such file or directory"). The break key
// and the ending signals end a wait in the open (a FIFO) or in a read.
ShownText read_whole_file(const std::string& file, std::string& content);

struct ImageReading {
    image::LoadResult result;  // a file of no data record is a fault
    image::ChosenFormat chosen;
};

// content, the bytes of file, as a chip image: the format from -F, else the
// name's extension, else a settings file's default, else the content; the
// addresses after --offset.
ImageReading read_image(const OperationSettings& settings, const std::string& file, const std::string& content);

// The fault line's text for a refused image, ended by what_is_spared
// ("nothing was written"), with a hint where the file may be a raw image.
ShownText refusal_text(const ImageReading& reading, const std::string& content, const char* what_is_spared);

// The file read and checked whole, or the end of the run with its fault
// line; its bytes into content where that is given.
image::ChipImage image_of_file(const OperationSettings& settings, const std::string& file,
                               const char* what_is_spared, std::string* content = nullptr);

}  // namespace batch
