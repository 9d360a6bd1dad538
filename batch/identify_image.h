// --identify: the chip's image (read as --checksum reads it, --reads times
// if asked) against the known images (batch/known_images.h); --identify=FILE
// a file's image, without the port.
//
//   chip: is defaults-cab3 (/home/op/.local/share/earom/known/defaults-cab3.hex)   (status 0)
//   1A3: defaults-cab3 5A, chip 5B
//   chip: 1 cell from defaults-cab3 (bits: 1 read 1 where it has 0)               (status 3)
//   the chip lost charge or was not fully written
//   chip: none of 12 known images                                                  (status 3)
//
// With --log and --label, the last logged read of the same label:
//   since the read of 2026-12-20 03:10 (label cab3): 0 cells changed
#pragma once

#include <string>

#include "batch/operation_settings.h"

namespace batch {

int identify_chip(const OperationSettings& settings);
int identify_file(const OperationSettings& settings, const std::string& file);

}  // namespace batch
