#include "batch/output_lines.h"

#include "batch/chip_outcome.h"
#include "batch/progress_line.h"
#include "seam/quoted_word.h"
#include "seam/seam.h"

namespace batch {

namespace {
int write_all(int handle, const std::string& text) {
    clear_progress_line();
    return FILE_WRITE(handle, text.data(), static_cast<uint32_t>(text.size()));
}
}  // namespace

std::string shown_file_name(const std::string& file) { return escaped_bytes(file); }

void write_result_line(const OperationSettings& settings, const std::string& text) {
    const int error = write_all(STANDARD_OUTPUT_HANDLE, text + "\n");
    if (error == 0) return;
    write_fault_line(settings, std::string("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(error));
    END_PROGRAM(FAULT_STATUS);
}

void write_fault_line(const OperationSettings& settings, const std::string& text) {
    note_fault_message(text);
    write_all(STANDARD_ERROR_HANDLE, settings.program_name + ": " + text + "\n");
}

void write_file_fault_line(const std::string& file, int line, const std::string& text) {
    const std::string where = file == "-" ? std::string("standard input") : shown_file_name(file);
    note_fault_message(line > 0 ? where + ":" + std::to_string(line) + ": " + text : where + ": " + text);
    write_all(STANDARD_ERROR_HANDLE,
              line > 0 ? where + ":" + std::to_string(line) + ": " + text + "\n" : where + ": " + text + "\n");
}

}  // namespace batch
