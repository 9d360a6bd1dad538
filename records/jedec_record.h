// One JEDEC record (an Intel-hex data or end record of at most 24 bytes):
//
//   :CCAAAATT DD DD ... SS
//    |  |   |  |        checksum: the low byte of the sum of every byte from
//    |  |   |  |        the count through the checksum is 0
//    |  |   |  data bytes, two digits each; byte i goes to address + i
//    |  |   record type: 00 data, 01 end
//    |  load address of the first data byte
//    byte count, at most 24
#pragma once

#include "console/text79.h"

inline constexpr int MOST_BYTES_IN_RECORD = 24;

// Writes every data byte of the record into the chip and reads it back; any
// fault in the record or the chip ends the program.
void BURN_RECORD(TEXT79 record);

// Compares the chip with the record's data bytes, reporting each byte that
// differs; mismatch tells whether any did. A malformed record ends the program.
void VERIFY_RECORD(TEXT79 record, bool& mismatch);
