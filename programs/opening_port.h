// The port of a batch operation, which makes the run's own output files (the
// chip image, the trace) at its first register access. By then the load file
// has been read and checked, and the --read target checked and its temporary
// file made, so that a run refused before it reaches the chip creates and
// empties nothing.
#pragma once

#include <functional>
#include <string>

#include "seam/backends.h"
#include "seam/shown_text.h"

class OpeningPort final : public platform::PrinterPort {
public:
    // open makes the files and returns "", or the line that says what could
    // not be made (without the program's name): every access then ends the
    // run with that line and status 1.
    OpeningPort(platform::PrinterPort& inner, std::function<ShownText()> open)
        : inner_(inner), open_(std::move(open)) {}

    void write(uint16_t io_address, uint8_t value) override {
        open_once();
        inner_.write(io_address, value);
    }
    uint8_t read(uint16_t io_address) override {
        open_once();
        return inner_.read(io_address);
    }

private:
    void open_once() {
        if (!tried_) {
            tried_ = true;
            failure_ = open_();
        }
        if (!failure_.empty()) throw platform::PlatformUnavailable{failure_.text().c_str()};
    }

    platform::PrinterPort& inner_;
    std::function<ShownText()> open_;
    bool tried_ = false;
    ShownText failure_;
};
