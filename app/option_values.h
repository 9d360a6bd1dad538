// The values of the options' arguments, each read from its text. A parser
// returns "" with the value taken, or the fault as the usage error says it
// after "option '--NAME' " ("needs a hexadecimal byte 00 to FF, not '1FF'").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/operation_settings.h"
#include "image/load_file.h"
#include "seam/seam_types.h"

namespace app {

// --fill=XX, and each byte of --set: hexadecimal, with or without 0x, at most
// two significant digits (leading zeros are allowed: 005A is 5A).
std::optional<uint8_t> byte_value(const std::string& text);

std::string parse_fill_byte(const std::string& text, uint8_t& byte);
// --set=ADDR=XX[,XX...]: the first cell, then at least one byte; all within the chip.
std::string parse_cells(const std::string& text, uint16_t& address, std::vector<uint8_t>& values);
// --format and the settings' format: ihex, srec or bin.
std::string parse_format(const std::string& text, std::optional<image::FileFormat>& format);
// --offset: the file's address of cell 0, hexadecimal.
std::string parse_offset(const std::string& text, uint64_t& offset);
// --pc-port: bidirectional or original.
std::string parse_pc_port(const std::string& text, bool& original);
// --port: a device's path, a port's name (parport1, its node in /dev) or an I/O base.
std::string parse_port(const std::string& text, platform::PortRequest& request);
// --stability=N: the reads of each cell.
std::string parse_stability_reads(const std::string& text, int& reads);
// --reads=K: whole reads of the chip, 2 to 100.
std::string parse_whole_reads(const std::string& text, int& reads);
// --merge: majority, and or or.
std::string parse_merge_rule(const std::string& text, batch::MergeRule& rule);
// --undo=RUN: a run's number as --history lists it, 1 to 2147483647.
std::string parse_run_number(const std::string& text, int& run);
// --seed: 0 to 4294967295.
std::string parse_seed(const std::string& text, uint32_t& seed);

}  // namespace app
