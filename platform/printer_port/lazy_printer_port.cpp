#include "platform/printer_port/lazy_printer_port.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// "call object: error text"
std::string reason(const DeviceFailure& failure, const std::string& object) {
    std::string text = failure.call;
    if (!object.empty()) text += " " + object;
    if (failure.error != 0) text += std::string(": ") + std::strerror(failure.error);
    return text;
}

// What the operator can do about a ppdev failure.
const char* advice_for(const DeviceFailure& ppdev) {
    const bool in_open = std::strcmp(ppdev.call, "open") == 0;
    if (in_open && (ppdev.error == EACCES || ppdev.error == EPERM)) {
        return "Join group lp (usermod -aG lp NAME, then log in again).";
    }
    if (!in_open && (ppdev.error == ENXIO || ppdev.error == EBUSY)) {
        return "If the lp driver holds the port, rmmod lp; otherwise this machine has no printer port there.";
    }
    return "Load parport_pc and ppdev (modprobe parport_pc ppdev), join group lp, and rmmod lp if it holds the "
           "port.";
}

}  // namespace

PrinterPort& LazyPrinterPort::port() {
    if (!open_ && failure_message_.empty()) open_port();
    if (!open_) throw PlatformUnavailable{failure_message_.c_str()};
    return *open_;
}

void LazyPrinterPort::open_port() {
    DeviceFailure ppdev_failure;
    std::unique_ptr<PrinterPort> port = PpdevPort::open(ppdev_, ppdev_path_.c_str(), ppdev_failure);
    if (!port) {
        const std::string tried = reason(ppdev_failure, ppdev_path_);
        if (ppdev_failure.error != ENOENT || std::strcmp(ppdev_failure.call, "open") != 0) {
            // The node exists: direct I/O would fight the kernel's driver for the port.
            failure_message_ = "No printer port: " + tried + ". " + advice_for(ppdev_failure);
            return;
        }
        DeviceFailure io_failure;
        port = IopermPort::open(io_ports_, io_failure);
        if (!port) {
            const char* needs_root = io_failure.error == EPERM ? " (direct port I/O needs root)" : "";
            failure_message_ = "No printer port: " + tried + "; " + reason(io_failure, "378h-37Ah") + needs_root + ". " + advice_for(ppdev_failure);
            return;
        }
    }
    DeviceFailure drop_failure;
    if (!drop_to_real_identity(identity_, drop_failure)) {
        // Access gained under another identity is given back before the report.
        port.reset();
        failure_message_ = "Cannot give up the set-user-ID identity after opening the printer port: " +
                           reason(drop_failure, "") + ". Run earom as the operator, with /dev/parport0 (group lp).";
        return;
    }
    open_ = std::move(port);
}

}  // namespace platform
