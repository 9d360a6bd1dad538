// The terminal of the batch operations: no screen and no keyboard. Whatever
// the shared routines write (a fatal report from the ready wait, the "^C" of
// the break key, a port that cannot be opened) is reported as a fault line of
// the program's own, a line at a time.
#pragma once

#include <string>

#include "batch/report.h"
#include "seam/backends.h"

class FaultLinesTerminal final : public platform::Terminal {
public:
    ~FaultLinesTerminal() override { flush(); }

    void show(const SCREEN_IMAGE&) override {}
    // A control byte in a line (a port's name in its failure) as \xNN, as
    // every name in a line is shown.
    void put_character(uint8_t character) override { line_ += ShownName(std::string(1, char(character))).text(); }
    void put_line_end() override {
        const std::string line = std::move(line_);
        line_.clear();
        batch::report_fault(ShownText::own(line));
    }
    // Nothing is ever typed: a batch operation never waits for a key.
    int read_key() override { return KEY_CODE_INPUT_ENDED; }
    void discard_typeahead() override {}

    // A line left without its end.
    void flush() {
        if (!line_.empty()) put_line_end();
    }

private:
    std::string line_;
};
