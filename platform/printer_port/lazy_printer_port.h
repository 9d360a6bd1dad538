// The printer port of build/earom, opened at the first register access, so
// that the program has already said what it is doing when the port fails:
// the port asked for (a ppdev device, or an I/O base for direct port I/O), or
// else ppdev's /dev/parport0 where that node exists and direct port I/O at
// 378h where it does not. Once the port is open, a set-user-ID start becomes the invoking user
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

// What the machine has besides the port tried, for the advice of a failure.
class PortInventory {
public:
    virtual ~PortInventory() = default;
    // The first USB printer device (/dev/usb/lp*), or empty.
    virtual std::string usb_printer_device() = 0;
    // Whether the kernel knows any parallel port (/sys/class/parport).
    virtual bool has_parallel_port() = 0;
};
PortInventory& system_port_inventory();

class LazyPrinterPort final : public PrinterPort {
public:
    explicit LazyPrinterPort(PortRequest request = {})
        : LazyPrinterPort(system_ppdev_calls(), system_io_port_calls(), system_identity_calls(),
                          system_port_inventory(), std::move(request)) {}
    LazyPrinterPort(PpdevCalls& ppdev, IoPortCalls& io_ports, IdentityCalls& identity, PortInventory& inventory,
                    PortRequest request)
        : ppdev_(ppdev), io_ports_(io_ports), identity_(identity), inventory_(inventory), request_(std::move(request)) {}

    // Opens the port now, as the first access would (throwing as it would).
    void open() { port(); }
    void write(uint16_t io_address, uint8_t value) override { port().write(io_address, value); }
    uint8_t read(uint16_t io_address) override { return port().read(io_address); }

private:
    PrinterPort& port();
    void open_port();
    // The port, or the reason it cannot be had (failure_message_ set).
    std::unique_ptr<PrinterPort> open_requested();
    std::unique_ptr<PrinterPort> open_default();
    std::unique_ptr<PrinterPort> open_io_base(uint16_t base, const std::string& tried_before);

    PpdevCalls& ppdev_;
    IoPortCalls& io_ports_;
    IdentityCalls& identity_;
    PortInventory& inventory_;
    PortRequest request_;
    std::unique_ptr<PrinterPort> open_;
    std::string failure_message_;
    int last_failure_error_ = 0;
};

}  // namespace platform
