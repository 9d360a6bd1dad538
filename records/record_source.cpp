#include "records/record_source.h"

#include <cerrno>

#include "console/break_key.h"
#include "console/keyboard.h"
#include "console/report_error.h"
#include "seam/seam.h"

namespace {

// The record file a pass has open, -1 when none is: a fatal report inside the
// pass ends the run without the pass closing it.
int OPEN_RECORD_FILE = -1;

constexpr int NO_BYTE = -1;

// The data of the file that HOLD_RECORD_FILE read, and its length.
unsigned char HELD_DATA[LONGEST_HELD_RECORD_FILE];
int HELD_LENGTH = 0;

// Up to capacity bytes of the file; 0 at its physical end. offset is the
// file's offset of the first, for a failure's report.
uint32_t read_file_bytes(int file, unsigned char* into, uint32_t capacity, int64_t offset) {
    uint32_t count = 0;
    int error;
    do {
        // A line may never end (a device, a pipe that is never closed):
        // the break key and the ending signals still end the run.
        ACT_ON_BREAK();
        error = FILE_READ(file, into, capacity, count);
    } while (error == EINTR);
    if (error != 0) {
        TEXT79 place = "READ_RECORD_LINE, file offset ";
        TEXT_APPEND_DECIMAL(place, offset);
        REPORT_RUNTIME_ERROR(error, place);
    }
    return count;
}

// Reads more of the file into the buffer, after what it holds; false at the
// physical end.
bool read_more(RECORD_SOURCE& source) {
    if (source.position == source.buffered) source.buffered = source.position = 0;
    const uint32_t space = uint32_t(sizeof source.buffer) - uint32_t(source.buffered);
    uint32_t count = 0;
    if (source.held) {
        const int left = HELD_LENGTH - source.held_taken;
        count = uint32_t(left) < space ? uint32_t(left) : space;
        for (uint32_t i = 0; i < count; ++i) source.buffer[source.buffered + int(i)] = HELD_DATA[source.held_taken + int(i)];
        source.held_taken += int(count);
    } else {
        count = read_file_bytes(source.file, source.buffer + source.buffered, space,
                                source.offset + (source.buffered - source.position));
    }
    source.buffered += static_cast<int>(count);
    return count > 0;
}

// The next byte of the file without taking it; NO_BYTE at the physical end.
int peek_byte(RECORD_SOURCE& source) {
    if (source.position == source.buffered && !read_more(source)) return NO_BYTE;
    return source.buffer[source.position];
}

void take_byte(RECORD_SOURCE& source) {
    ++source.position;
    ++source.offset;
}

// Some editors start a UTF-8 file with the byte-order mark EF BB BF.
void skip_byte_order_mark(RECORD_SOURCE& source) {
    static constexpr unsigned char MARK[] = {0xEF, 0xBB, 0xBF};
    while (source.buffered < 3 && read_more(source)) {
    }
    if (source.buffered - source.position < 3) return;
    for (int i = 0; i < 3; ++i) {
        if (source.buffer[source.position + i] != MARK[i]) return;
    }
    for (int i = 0; i < 3; ++i) take_byte(source);
}

bool read_file_line(RECORD_SOURCE& source, TEXT79& line) {
    if (source.offset == 0) skip_byte_order_mark(source);
    line = TEXT79();
    int byte = peek_byte(source);
    if (byte == NO_BYTE || byte == CTRL_Z) {
        source.data_ended = true;
        return false;
    }
    for (;; byte = peek_byte(source)) {
        if (byte == NO_BYTE || byte == CTRL_Z) {
            source.data_ended = true;
            return true;
        }
        take_byte(source);
        if (byte == '\n') return true;
        if (byte == '\r') {
            if (peek_byte(source) == '\n') take_byte(source);
            return true;
        }
        TEXT_APPEND(line, static_cast<char>(byte));  // past 79 characters: skipped
    }
}

void read_operator_line(RECORD_SOURCE& source) {
    const TYPED_DATA_LINE typed = READ_DATA_LINE();
    source.lookahead = typed.text;
    source.lookahead_ended_data = typed.data_ended;
    source.has_lookahead = true;
}

bool read_operator_record(RECORD_SOURCE& source, TEXT79& line) {
    if (!source.has_lookahead) read_operator_line(source);
    source.has_lookahead = false;
    line = source.lookahead;
    if (source.lookahead_ended_data) {
        source.data_ended = true;
        // A Ctrl-Z at the start of a line leaves nothing to use.
        return line.length > 0;
    }
    return true;
}

}  // namespace

int OPEN_RECORD_SOURCE(TEXT79 name, RECORD_SOURCE& source) {
    source.file = -1;
    source.data_ended = false;
    source.offset = 0;
    source.buffered = 0;
    source.position = 0;
    source.has_lookahead = false;
    source.held = false;
    source.held_taken = 0;
    if (name.length == 0) return 0;

    char path[TEXT79::CAPACITY + 1];
    for (int i = 0; i < name.length; ++i) path[i] = name.characters[i];
    path[name.length] = '\0';
    int file = -1;
    const int error = FILE_OPEN_FOR_READING(path, file);
    if (error != 0) return error;
    source.file = file;
    OPEN_RECORD_FILE = file;
    return 0;
}

bool HOLD_RECORD_FILE(RECORD_SOURCE& source) {
    HELD_LENGTH = 0;
    for (;;) {
        unsigned char* const end = HELD_DATA + HELD_LENGTH;
        const uint32_t space = uint32_t(LONGEST_HELD_RECORD_FILE - HELD_LENGTH);
        if (space == 0) {
            // Full: one more byte tells a file of exactly that length from a longer one.
            unsigned char more;
            if (read_file_bytes(source.file, &more, 1, HELD_LENGTH) > 0 && more != CTRL_Z) return false;
            break;
        }
        const uint32_t count = read_file_bytes(source.file, end, space, HELD_LENGTH);
        if (count == 0) break;
        HELD_LENGTH += int(count);
        // Nothing after the first Ctrl-Z is data: the reading stops there, as
        // the passes do (a device may never end after it).
        bool ctrl_z = false;
        for (uint32_t i = 0; i < count && !ctrl_z; ++i) ctrl_z = end[i] == CTRL_Z;
        if (ctrl_z) break;
    }
    source.held = true;
    REWIND_RECORD_SOURCE(source);
    return true;
}

void REWIND_RECORD_SOURCE(RECORD_SOURCE& source) {
    source.data_ended = false;
    source.offset = 0;
    source.buffered = 0;
    source.position = 0;
    source.held_taken = 0;
}

void CLOSE_RECORD_SOURCE(RECORD_SOURCE& source) {
    if (source.file >= 0) FILE_CLOSE(source.file);
    if (source.file == OPEN_RECORD_FILE) OPEN_RECORD_FILE = -1;
    source.file = -1;
}

void CLOSE_RECORD_FILE_LEFT_OPEN() {
    if (OPEN_RECORD_FILE >= 0) FILE_CLOSE(OPEN_RECORD_FILE);
    OPEN_RECORD_FILE = -1;
}

void RESET_RECORD_SOURCE() {
    OPEN_RECORD_FILE = -1;
    HELD_LENGTH = 0;
}

bool READ_RECORD_LINE(RECORD_SOURCE& source, TEXT79& line) {
    if (source.data_ended) {
        line = TEXT79();
        return false;
    }
    return source.file >= 0 ? read_file_line(source, line) : read_operator_record(source, line);
}

bool RECORD_DATA_ENDED(RECORD_SOURCE& source) {
    if (source.data_ended) return true;
    if (source.file >= 0) {
        const int byte = peek_byte(source);
        return byte == NO_BYTE || byte == CTRL_Z;
    }
    if (!source.has_lookahead) read_operator_line(source);
    return source.lookahead_ended_data && source.lookahead.length == 0;
}
