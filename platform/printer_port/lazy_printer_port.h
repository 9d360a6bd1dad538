// The printer port of build/earom, opened at the first register access, so
// that the program has already said what it is doing when the port fails:
// ppdev's /dev/parport0 where that node exists, direct port I/O where it does
// not. Once the port is open, a set-user-ID start becomes the invoking user
// (identity_drop.h). Where no port can be had, or the identity cannot be
// given up, every access throws PlatformUnavailable with one line: what was
// tried, why it failed, and what to do.
#pragma once

#include <memory>
#include <string>

#include "seam/backends.h"
#include "platform/process/identity_drop.h"
#include "platform/printer_port/ioperm_port.h"
#include "platform/printer_port/ppdev_port.h"

namespace platform {

class LazyPrinterPort final : public PrinterPort {
public:
    LazyPrinterPort()
        : LazyPrinterPort(system_ppdev_calls(), system_io_port_calls(), system_identity_calls(), PPDEV_PATH) {}
    LazyPrinterPort(PpdevCalls& ppdev, IoPortCalls& io_ports, IdentityCalls& identity, const char* ppdev_path)
        : ppdev_(ppdev), io_ports_(io_ports), identity_(identity), ppdev_path_(ppdev_path) {}

    void write(uint16_t io_address, uint8_t value) override { port().write(io_address, value); }
    uint8_t read(uint16_t io_address) override { return port().read(io_address); }

private:
    PrinterPort& port();
    void open_port();

    PpdevCalls& ppdev_;
    IoPortCalls& io_ports_;
    IdentityCalls& identity_;
    std::string ppdev_path_;
    std::unique_ptr<PrinterPort> open_;
    std::string failure_message_;
};

}  // namespace platform
