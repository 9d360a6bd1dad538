#include "records/jedec_record.h"

#include "console/keyboard.h"
#include "console/report_error.h"
#include "console/screen.h"
#include "hardware/earom_cells.h"
#include "hextext/hex_conversions.h"

namespace {

constexpr int END_RECORD = 1;

struct RECORD_FIELDS {
    int count;
    EAROM_ADDRESS address;
    int type;
};

[[noreturn]] void reject(TEXT79 record, TEXT79 message) {
    WRITE_LINE(record);
    REPORT_ERROR(message);
}

int data_byte(TEXT79 record, int index) { return CONVERT_TO_INT(TEXT_PART(record, 10 + 2 * index, 2)); }

// Every field present and made of hexadecimal digits, and the checksum right,
// before a single byte of the record reaches the chip or the comparison.
void check_whole_record(TEXT79 record, int count) {
    const int last_position = 11 + 2 * count;  // the checksum's second digit
    if (record.length < last_position) reject(record, "BAD JEDEC RECORD.");
    for (int position = 2; position <= last_position; ++position) {
        if (HEX_DIGIT_VALUE(TEXT_AT(record, position)) < 0) reject(record, "BAD JEDEC RECORD.");
    }
    unsigned sum = 0;
    for (int position = 2; position < last_position; position += 2) {
        sum += static_cast<uint16_t>(CONVERT_TO_INT(TEXT_PART(record, position, 2)));
    }
    if ((sum & 0xFF) != 0) reject(record, "BAD JEDEC RECORD CHECKSUM.");
}

// The checks that both a burn and a verify make, in their order.
RECORD_FIELDS COMMON_CHECKS(TEXT79 record) {
    if (TEXT_AT(record, 1) != ':') reject(record, "BAD JEDEC RECORD.");

    RECORD_FIELDS fields{};
    fields.count = CONVERT_TO_INT(TEXT_PART(record, 2, 2));
    if (fields.count > MOST_BYTES_IN_RECORD) {
        WRITE_TEXT("BYTE COUNT > 24. BYTE_CNT = >");
        WRITE_NUMBER(fields.count);
        WRITE_TEXT("<");
        WRITE_LINE_END();
        REPORT_ERROR("BAD BYTE COUNT.");
    }
    fields.address = CONVERT_TO_INT(TEXT_PART(record, 4, 4));
    fields.type = CONVERT_TO_INT(TEXT_PART(record, 8, 2));
    if (fields.type != 0 && fields.type != END_RECORD) {
        REPORT_ERROR(" RECORD TYPE OF JEDEC RECORD NOT EQUAL TO 0 OR 1.");
    }
    check_whole_record(record, fields.count);
    return fields;
}

}  // namespace

void BURN_RECORD(TEXT79 record) {
    const RECORD_FIELDS fields = COMMON_CHECKS(record);
    if (fields.type == END_RECORD) return;
    for (int i = 0; i < fields.count; ++i) WRITE_AND_READ_BACK(fields.address + i, data_byte(record, i));
}

void VERIFY_RECORD(TEXT79 record, bool& mismatch) {
    mismatch = false;
    const RECORD_FIELDS fields = COMMON_CHECKS(record);
    if (fields.type == END_RECORD) return;
    for (int i = 0; i < fields.count; ++i) {
        const int value = data_byte(record, i);
        const int back = READ_EAROM(fields.address + i);
        if (back == value) continue;
        mismatch = true;
        WRITE_LINE(" MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!");
        WRITE_TEXT(" Decimal Address = >");
        WRITE_NUMBER(fields.address + i);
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
