#include "records/jedec_record.h"

#include "console/keyboard.h"
#include "console/report_error.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"
#include "seam/hex_digits.h"

namespace {

constexpr int DATA_RECORD = 0;
constexpr int END_RECORD = 1;
constexpr int EXTENDED_SEGMENT_ADDRESS = 2;
constexpr int START_SEGMENT_ADDRESS = 3;
constexpr int EXTENDED_LINEAR_ADDRESS = 4;
constexpr int START_LINEAR_ADDRESS = 5;

// What the records so far in this pass set for the ones after them. A linear
// base reaches FFFF0000h, beyond a signed 32-bit address.
uint32_t ADDRESS_BASE = 0;
bool AFTER_END_RECORD = false;

struct RECORD_FIELDS {
    int count;
    EAROM_ADDRESS address;
    int type;
};

int data_byte(TEXT79 record, int index) { return CONVERT_TO_INT(TEXT_PART(record, 10 + 2 * index, 2)); }
// The two data bytes of an address record, high byte first.
int data_word(TEXT79 record) { return CONVERT_TO_INT(TEXT_PART(record, 10, 4)); }

RECORD_FAULT NO_FAULT() { return RECORD_FAULT{false, false, 0, TEXT79()}; }
RECORD_FAULT FAULT(bool show_record, TEXT79 message) { return RECORD_FAULT{true, show_record, 0, message}; }

// A field's value; loud, with CONVERT_TO_INT's warning line for each
// character that is not a hexadecimal digit, as the burn converts it.
int field(TEXT79 record, int position, int length, bool loud) {
    const TEXT79 text = TEXT_PART(record, position, length);
    return loud ? CONVERT_TO_INT(text) : HEX_FIELD_VALUE(text);
}

// Every field present and made of hexadecimal digits, and the checksum right,
// before a single byte of the record reaches the chip or the comparison.
RECORD_FAULT check_whole_record(TEXT79 record, int count) {
    const int last_position = 11 + 2 * count;  // the checksum's second digit
    // A position past the record's end holds NUL, which is no digit either.
    for (int position = 2; position <= last_position; ++position) {
        if (hex_digit_value(TEXT_AT(record, position)) < 0) return FAULT(true, "BAD JEDEC RECORD.");
    }
    unsigned sum = 0;
    for (int position = 2; position < last_position; position += 2) {
        sum += static_cast<uint16_t>(HEX_FIELD_VALUE(TEXT_PART(record, position, 2)));
    }
    if ((sum & 0xFF) != 0) return FAULT(true, "BAD JEDEC RECORD CHECKSUM.");
    return NO_FAULT();
}

// The checks that both a burn and a verify make, in their order; the first
// that fails is the fault.
RECORD_FIELDS FIND_FAULT(TEXT79 record, bool loud, RECORD_FAULT& fault) {
    RECORD_FIELDS fields{};
    fault = NO_FAULT();
    if (TEXT_AT(record, 1) != ':') {
        fault = FAULT(true, "BAD JEDEC RECORD.");
        return fields;
    }
    fields.count = field(record, 2, 2, loud);
    if (fields.count > MOST_BYTES_IN_RECORD) {
        fault = FAULT(false, "BAD BYTE COUNT.");
        fault.BYTE_COUNT = fields.count;
        return fields;
    }
    fields.address = field(record, 4, 4, loud);
    fields.type = field(record, 8, 2, loud);
    if (fields.type < DATA_RECORD || fields.type > START_LINEAR_ADDRESS) {
        fault = FAULT(false, " RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.");
        return fields;
    }
    fault = check_whole_record(record, fields.count);
    if (fault.FOUND) return fields;
    // An address record of another length, or with a load address, is not
    // one that any tool writes: what it means cannot be told.
    const bool base_record = fields.type == EXTENDED_SEGMENT_ADDRESS || fields.type == EXTENDED_LINEAR_ADDRESS;
    const bool start_record = fields.type == START_SEGMENT_ADDRESS || fields.type == START_LINEAR_ADDRESS;
    if ((base_record && fields.count != 2) || (start_record && fields.count != 4) ||
        ((base_record || start_record) && fields.address != 0)) {
        fault = FAULT(true, "BAD JEDEC RECORD.");
    }
    return fields;
}

void SHOW_FAULT_LINES(TEXT79 record, RECORD_FAULT fault) {
    if (fault.SHOW_RECORD) WRITE_LINE(record);
    if (fault.BYTE_COUNT > MOST_BYTES_IN_RECORD) {
        WRITE_TEXT("BYTE COUNT > 24. BYTE_CNT = >");
        WRITE_NUMBER(fault.BYTE_COUNT);
        WRITE_TEXT("<");
        WRITE_LINE_END();
    }
}

// The common checks; a fault ends the program with its lines and message.
RECORD_FIELDS COMMON_CHECKS(TEXT79 record) {
    RECORD_FAULT fault;
    const RECORD_FIELDS fields = FIND_FAULT(record, true, fault);
    if (fault.FOUND) {
        SHOW_FAULT_LINES(record, fault);
        REPORT_ERROR(fault.MESSAGE);
    }
    return fields;
}

// Takes what an end, address or start record says; true when the record is a
// data record, whose bytes are then to be used.
bool take_record_kind(TEXT79 record, RECORD_FIELDS fields) {
    AFTER_END_RECORD = fields.type == END_RECORD;
    switch (fields.type) {
        case DATA_RECORD: return true;
        case END_RECORD: ADDRESS_BASE = 0; return false;  // a file joined after it starts afresh
        case EXTENDED_SEGMENT_ADDRESS: ADDRESS_BASE = uint32_t(uint16_t(data_word(record))) << 4; return false;
        case EXTENDED_LINEAR_ADDRESS: ADDRESS_BASE = uint32_t(uint16_t(data_word(record))) << 16; return false;
        default: return false;
    }
}

// The chip address of data byte i: the base plus the 16-bit load address
// (which wraps past FFFFh); any address past the chip is given as
// EAROM_CELLS, which the cell routines refuse.
EAROM_ADDRESS byte_address(RECORD_FIELDS fields, int i) {
    const uint32_t address = ADDRESS_BASE + uint16_t(fields.address + i);  // at most FFFFFFFFh
    return address < uint32_t(EAROM_CELLS) ? EAROM_ADDRESS(address) : EAROM_CELLS;
}

}  // namespace

void CHECK_RECORD_FOR_BURN(TEXT79 record, RECORD_FAULT& fault) {
    const RECORD_FIELDS fields = FIND_FAULT(record, false, fault);
    if (fault.FOUND || !take_record_kind(record, fields)) return;
    for (int i = 0; i < fields.count; ++i) {
        const EAROM_ADDRESS address = byte_address(fields, i);
        if (address < 0 || address >= EAROM_CELLS) {
            fault = FAULT(false, ADDRESS_BITS_MESSAGE);
            return;
        }
    }
}

void SHOW_RECORD_FAULT(TEXT79 record) {
    RECORD_FAULT fault;
    FIND_FAULT(record, true, fault);
    SHOW_FAULT_LINES(record, fault);
}

void START_RECORD_PASS() {
    ADDRESS_BASE = 0;
    AFTER_END_RECORD = false;
}

bool END_RECORD_REACHED() { return AFTER_END_RECORD; }

void BURN_RECORD(TEXT79 record) {
    const RECORD_FIELDS fields = COMMON_CHECKS(record);
    if (!take_record_kind(record, fields)) return;
    for (int i = 0; i < fields.count; ++i) {
        // An address past the chip ends the program before the ports are touched.
        WRITE_AND_READ_BACK(byte_address(fields, i), data_byte(record, i));
    }
}

void VERIFY_RECORD(TEXT79 record, bool& mismatch) {
    mismatch = false;
    const RECORD_FIELDS fields = COMMON_CHECKS(record);
    if (!take_record_kind(record, fields)) return;
    for (int i = 0; i < fields.count; ++i) {
        const int value = data_byte(record, i);
        const EAROM_ADDRESS address = byte_address(fields, i);
        const int back = READ_EAROM(address);
        if (back == value) continue;
        mismatch = true;
        WRITE_LINE(" MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!");
        WRITE_TEXT(" Decimal Address = >");
        WRITE_NUMBER(address);
        WRITE_TEXT("<   ");
        WRITE_TEXT(" Data read as >");
        WRITE_NUMBER(back);
        WRITE_TEXT("<   ");
        WRITE_TEXT(" Data should be >");
        WRITE_NUMBER(value);
        WRITE_TEXT("<   ");
        WRITE_LINE_END();
        WRITE_LINE(" ENTER TO CONTINUE............    ");
        WAIT_FOR_ENTER();
    }
}
