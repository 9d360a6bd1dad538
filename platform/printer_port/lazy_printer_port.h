// The printer port of build/earom, claimed and set up at the first register
// access, so that the program has already said what it is doing when the
// port fails: the port that the run's start opened (run_ports.h), in this
// process or in the child of a bench. Where the port could not be had, every
// access throws PlatformUnavailable with one line: what was tried, why it
// failed, and what to do.
#pragma once

#include <memory>
#include <string>

#include "seam/backends.h"
#include "platform/printer_port/opened_port.h"

namespace platform {

class LazyPrinterPort final : public PrinterPort {
public:
    explicit LazyPrinterPort(OpenedPort& opened) : opened_(opened) {}

    // Claims the port now, as the first access would (throwing as it would).
    void claim_now() { port(); }

    void write(uint16_t io_address, uint8_t value) override { port().write(io_address, value); }
    uint8_t read(uint16_t io_address) override { return port().read(io_address); }

private:
    PrinterPort& port();
    void claim();

    OpenedPort& opened_;
    std::unique_ptr<PrinterPort> claimed_;
    std::string failure_message_;
};

}  // namespace platform
