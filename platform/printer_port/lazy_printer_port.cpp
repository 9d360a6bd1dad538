#include "platform/printer_port/lazy_printer_port.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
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

// What the operator can do about a ppdev failure on device.
std::string advice_for(const DeviceFailure& ppdev, const std::string& device) {
    const bool in_open = std::strcmp(ppdev.call, "open") == 0;
    if (in_open && (ppdev.error == EACCES || ppdev.error == EPERM)) {
        return "Join group lp (usermod -aG lp NAME, then log in again).";
    }
    // It opened but knows no ppdev request: some other file or device.
    if (!in_open && (ppdev.error == ENOTTY || ppdev.error == EINVAL)) {
        return device + " is not a parallel port: name a port's ppdev device, /dev/parportN (ls /sys/class/parport/).";
    }
    if (!in_open && (ppdev.error == ENXIO || ppdev.error == EBUSY)) {
        return "If another program has the port to itself, let it end first; otherwise this machine has no printer "
               "port there.";
    }
    return "Load parport_pc and ppdev (modprobe parport_pc ppdev) and join group lp.";
}

}  // namespace

class SystemPortInventory final : public PortInventory {
public:
    std::string usb_printer_device() override {
        std::string first;
        for_each_entry("/dev/usb", [&](const std::string& name) {
            const std::string path = "/dev/usb/" + name;
            if (name.rfind("lp", 0) == 0 && (first.empty() || path < first)) first = path;
        });
        return first;
    }
    bool has_parallel_port() override {
        bool any = false;
        for_each_entry("/sys/class/parport", [&](const std::string&) { any = true; });
        return any;
    }

private:
    template <typename Visit>
    static void for_each_entry(const char* folder, Visit visit) {
        DIR* dir = opendir(folder);
        if (dir == nullptr) return;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') visit(std::string(entry->d_name));
        }
        closedir(dir);
    }
};

PortInventory& system_port_inventory() {
    static SystemPortInventory inventory;
    return inventory;
}

PrinterPort& LazyPrinterPort::port() {
    if (!open_ && failure_message_.empty()) open_port();
    if (!open_) throw PlatformUnavailable{failure_message_.c_str()};
    return *open_;
}

std::unique_ptr<PrinterPort> LazyPrinterPort::open_io_base(uint16_t base, const std::string& tried_before) {
    DeviceFailure io_failure;
    std::unique_ptr<PrinterPort> port = IopermPort::open(io_ports_, base, io_failure);
    if (port) return port;
    last_failure_error_ = io_failure.error;
    char range[24];
    std::snprintf(range, sizeof range, "%Xh-%Xh", unsigned(base), unsigned(base + PRINTER_REGISTER_COUNT - 1));
    const char* needs_root = io_failure.error == EPERM ? " (direct port I/O needs root)" : "";
    failure_message_ = "No printer port: " + tried_before + reason(io_failure, range) + needs_root + ". ";
    return nullptr;
}

std::unique_ptr<PrinterPort> LazyPrinterPort::open_default() {
    DeviceFailure ppdev_failure;
    std::unique_ptr<PrinterPort> port = PpdevPort::open(ppdev_, PPDEV_PATH, ppdev_failure);
    if (port) return port;
    const std::string tried = reason(ppdev_failure, PPDEV_PATH);
    if (ppdev_failure.error != ENOENT || std::strcmp(ppdev_failure.call, "open") != 0) {
        // The node exists: direct I/O would fight the kernel's driver for the port.
        failure_message_ = "No printer port: " + tried + ". " + advice_for(ppdev_failure, PPDEV_PATH);
        return nullptr;
    }
    port = open_io_base(FIRST_PRINTER_PORT_BASE, tried + "; ");
    if (!port) failure_message_ += advice_for(ppdev_failure, PPDEV_PATH);
    return port;
}

std::unique_ptr<PrinterPort> LazyPrinterPort::open_requested() {
    if (request_.io_base != 0) {
        std::unique_ptr<PrinterPort> port = open_io_base(request_.io_base, "");
        if (port) return port;
        failure_message_ += last_failure_error_ == ENOSYS
                                ? "This kernel has no direct port I/O: name the port's ppdev device (/dev/parportN)."
                                : "Run as root for direct port I/O, or name the port's ppdev device (/dev/parportN).";
        return nullptr;
    }
    if (request_.device.empty()) return open_default();
    DeviceFailure ppdev_failure;
    std::unique_ptr<PrinterPort> port = PpdevPort::open(ppdev_, request_.device.c_str(), ppdev_failure);
    if (!port) {
        failure_message_ =
            "No printer port: " + reason(ppdev_failure, request_.device) + ". " + advice_for(ppdev_failure, request_.device);
    }
    return port;
}

void LazyPrinterPort::open_port() {
    // The borrowed identity, set aside since the start, serves the port's
    // opening only, and is given up for good right after it.
    DeviceFailure take_back_failure;
    if (!take_back_borrowed_identity(identity_, take_back_failure)) {
        failure_message_ = "Cannot take back the set-user-ID identity to open the printer port: " +
                           reason(take_back_failure, "") + ". Run earom as the operator, with /dev/parport0 (group lp).";
        return;
    }
    std::unique_ptr<PrinterPort> port = open_requested();
    if (!port) {
        // No port: nothing more is done under the borrowed identity either.
        DeviceFailure ignored;
        drop_to_real_identity(identity_, ignored);
        const std::string usb = inventory_.usb_printer_device();
        if (!usb.empty() && !inventory_.has_parallel_port()) {
            failure_message_ += " " + usb + " is a USB printer adapter: it passes print data, not pin levels, and "
                                "cannot drive the programmer's lines.";
        }
        return;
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
