// The terminal of the batch operations: no screen and no keyboard. Whatever
// the shared routines write (a fatal report from the ready wait, the "^C" of
// the break key, a port that cannot be opened) goes to standard error as
// "PROGRAM: line", through the files backend of the run.
#pragma once

#include <string>

#include "batch/chip_outcome.h"
#include "batch/output_lines.h"
#include "batch/progress_line.h"
#include "seam/backends.h"

class FaultLinesTerminal final : public platform::Terminal {
public:
    FaultLinesTerminal(platform::Files& files, std::string program_name)
        : files_(files), prefix_(std::move(program_name) + ": ") {}
    ~FaultLinesTerminal() override { flush(); }

    void show(const SCREEN_IMAGE&) override {}
    // A control byte in a line (a port's name in its failure) as \xNN, as
    // every name in a line is shown.
    void put_character(uint8_t character) override { line_ += ShownName(std::string(1, char(character))).text(); }
    void put_line_end() override {
        const std::string text = prefix_ + line_ + "\n";
        batch::note_fault_message(line_);
        line_.clear();
        batch::clear_progress_line();
        files_.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
    }
    // Nothing is ever typed: a batch operation never waits for a key.
    int read_key() override { return KEY_CODE_INPUT_ENDED; }
    void discard_typeahead() override {}

    // A line left without its end.
    void flush() {
        if (!line_.empty()) put_line_end();
    }

private:
    platform::Files& files_;
    std::string prefix_;
    std::string line_;
};
