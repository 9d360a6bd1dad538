// One JEDEC record (an Intel-hex data or end record of at most 24 bytes):
//
//   :CCAAAATT DD DD ... SS
//    |  |   |  |        checksum: the low byte of the sum of every byte from
//    |  |   |  |        the count through the checksum is 0
//    |  |   |  data bytes, two digits each; byte i goes to address + i
//    |  |   record type: 00 data, 01 end, 02 and 04 extended address,
//    |  |   03 and 05 start address
//    |  load address of the first data byte
//    byte count, at most 24
//
// An extended segment (02) or linear (04) address record sets the base that
// the load address of every later data record adds to: segment x 10h, or the
// upper 16 bits x 10000h. Tools write these even for a file that fits in 64K
// (srec_cat puts a 04 record of 0000 first). A start address record (03, 05)
// names an entry point, which an EAROM does not have: it is checked and
// otherwise ignored.
#pragma once

#include "console/text79.h"

inline constexpr int MOST_BYTES_IN_RECORD = 24;

// A pass starts with a base of 0 and no end record yet.
void START_RECORD_PASS();
// True when the last record burned or verified was an end record.
bool END_RECORD_REACHED();

// What would end a burn at one record, found without touching the chip: the
// lines the burn writes before its fatal report, and the report's message.
struct RECORD_FAULT {
    bool FOUND;
    bool SHOW_RECORD;  // the record is written as a line first
    int BYTE_COUNT;    // above 24: the "BYTE COUNT > 24" line first
    TEXT79 MESSAGE;
};

// Checks the record as BURN_RECORD does, the address of every data byte
// included, and takes what an end or address record sets for the records
// after it; nothing reaches the chip and nothing is written. fault.FOUND tells
// whether the burn would end at this record.
void CHECK_RECORD_FOR_BURN(TEXT79 record, RECORD_FAULT& fault);
// Writes what the burn writes about the record before the fault's message
// (the warning lines of its fields, the record, the byte count).
void SHOW_RECORD_FAULT(TEXT79 record);

// Writes every data byte of the record into the chip and reads it back; any
// fault in the record or the chip ends the program.
void BURN_RECORD(TEXT79 record);

// Compares the chip with the record's data bytes, reporting each byte that
// differs; mismatch tells whether any did. A malformed record ends the program.
void VERIFY_RECORD(TEXT79 record, bool& mismatch);
