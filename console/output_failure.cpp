#include "console/output_failure.h"

#include <cstdint>

#include "seam/program_names.h"
#include "seam/seam.h"

namespace {

// The name the program was started as; the installed name until it is set.
char PROGRAM_NAME[64] = {};

const char* program_name() { return PROGRAM_NAME[0] != '\0' ? PROGRAM_NAME : EAROM_PROGRAM_NAME; }

void append(char* line, uint32_t& length, uint32_t capacity, const char* text) {
    while (*text != '\0' && length < capacity) line[length++] = *text++;
}

}  // namespace

void SET_PROGRAM_NAME(const char* invoked_as) {
    const char* name = invoked_as;
    for (const char* p = invoked_as; *p != '\0'; ++p) {
        if (*p == '/') name = p + 1;
    }
    uint32_t length = 0;
    while (name[length] != '\0' && length + 1 < sizeof PROGRAM_NAME) {
        PROGRAM_NAME[length] = name[length];
        ++length;
    }
    PROGRAM_NAME[length] = '\0';
}

void END_IF_OUTPUT_FAILED() {
    const int error_number = TERMINAL_OUTPUT_ERROR();
    if (error_number == 0) return;
    char line[256];
    uint32_t length = 0;
    constexpr uint32_t capacity = sizeof line - 1;
    append(line, length, capacity, program_name());
    append(line, length, capacity, ": write error on standard output: ");
    append(line, length, capacity, ERROR_NUMBER_TEXT(error_number));
    line[length++] = '\n';
    // Standard error may have gone too: nothing more can be said then.
    FILE_WRITE(STANDARD_ERROR_HANDLE, line, length);
    END_PROGRAM(FAULT_STATUS);
}
