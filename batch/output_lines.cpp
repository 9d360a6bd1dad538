/*
 * Writes single lines to the standard streams, each with its newline in one write, after the
 * progress line has been cleared. A result that cannot be written becomes a fault line and ends
 * the program; fault texts also go to note_fault_message, notes do not.
 */
#include "batch/output_lines.h"

#include "batch/chip_outcome.h"
#include "batch/progress_line.h"
#include "seam/seam.h"

namespace batch {

namespace {
int write_all(int handle, const ShownText& line) {
    // Cleared even before standard output, because both streams may share one terminal row.
    clear_progress_line();
    const std::string& text = line.text();
    return FILE_WRITE(handle, text.data(), static_cast<uint32_t>(text.size()));
}
}  // namespace

void write_result_line(const OperationSettings& settings, const ShownText& text) {
    const int error = write_all(STANDARD_OUTPUT_HANDLE, text + "\n");
    if (error == 0) return;
    write_fault_line(settings, ShownText("cannot write the result to standard output: ") + ERROR_NUMBER_TEXT(error));
    END_PROGRAM(FAULT_STATUS);
}

void write_fault_line(const OperationSettings& settings, const ShownText& text) {
    note_fault_message(text.text());
    write_all(STANDARD_ERROR_HANDLE, ShownText(ShownName(settings.program_name)) + ": " + text + "\n");
}

void write_note_line(const OperationSettings& settings, const ShownText& text) {
    write_all(STANDARD_ERROR_HANDLE, ShownText(ShownName(settings.program_name)) + ": " + text + "\n");
}

void write_file_fault_line(const std::string& file, int line, const ShownText& text) {
    const ShownText where = file == "-" ? ShownText("standard input") : ShownText(ShownName(file));
    const ShownText whole = line > 0 ? where + ":" + decimal(line) + ": " + text : where + ": " + text;
    note_fault_message(whole.text());
    write_all(STANDARD_ERROR_HANDLE, whole + "\n");
}

}  // namespace batch
