// The one line that says why a printer port could not be had: what was
// tried, why it failed, and what to do.
#pragma once

#include <memory>
#include <string>

#include "platform/printer_port/listed_printer_ports.h"
#include "platform/process/device_failure.h"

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
// The same, read from the folders under roots.
std::unique_ptr<PortInventory> port_inventory_under(const SystemRoots& roots);

// "call object: error text"
std::string failure_reason(const DeviceFailure& failure, const std::string& object);

// "No printer port: " and the ppdev failure on the device, with its advice.
std::string ppdev_failure_line(const DeviceFailure& failure, const std::string& device, PortInventory& inventory);

// "No printer port: ", what was tried before (the default's device), the
// ioperm failure at the base, and the advice: for the device tried before
// where there was one, else for direct port I/O.
std::string io_failure_line(const DeviceFailure& failure, uint16_t base, const DeviceFailure* device_failure,
                            const std::string& device, PortInventory& inventory);

}  // namespace platform
