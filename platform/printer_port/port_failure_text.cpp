/*
 * Builds the line an operator reads when a port could not be had. ppdev_failure_line and
 * io_failure_line join the failed call and its error text with advice chosen from them, then let
 * the inventory add a hint about a USB adapter. Device names pass through ShownName before they
 * enter the line. The inventory reads its folders afresh at each question.
 */
#include "platform/printer_port/port_failure_text.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "seam/seam_types.h"
#include "seam/shown_text.h"

namespace platform {
namespace {

// What the operator can do about a ppdev failure on device.
std::string advice_for(const DeviceFailure& ppdev, const std::string& device) {
    // The same error number means different things by call: ENXIO from open gets the general
    // advice at the end, ENXIO from PPCLAIM the advice about another program.
    const bool in_open = std::strcmp(ppdev.call, "open") == 0;
    if (in_open && (ppdev.error == EACCES || ppdev.error == EPERM)) {
        return "Join group lp (usermod -aG lp NAME, then log in again).";
    }
    // It opened but knows no ppdev request: some other file or device.
    if (!in_open && (ppdev.error == ENOTTY || ppdev.error == EINVAL)) {
        return device + " is not a parallel port: name a port's ppdev device, /dev/parportN (ls /sys/class/parport/).";
    }
    // PpdevPort::claim answers ENXIO from an exclusive PPCLAIM with a shared claim, so where
    // PPCLAIM reports it here, the shared claim was refused as well.
    if (!in_open && (ppdev.error == ENXIO || ppdev.error == EBUSY)) {
        return "If another program has the port to itself, let it end first; otherwise this machine has no printer "
               "port there.";
    }
    // The remaining cases end here, such as ENOENT from open where the device node does not exist.
    return "Load parport_pc and ppdev (modprobe parport_pc ppdev) and join group lp.";
}

// Where a USB printer adapter is the machine's only "parallel" port, the line says that it cannot serve.
std::string with_usb_hint(std::string line, PortInventory& inventory) {
    const std::string usb = inventory.usb_printer_device();
    if (!usb.empty() && !inventory.has_parallel_port()) {
        line += " " + usb + " is a USB printer adapter: it passes print data, not pin levels, and cannot drive the "
                "programmer's lines.";
    }
    return line;
}

class SystemPortInventory final : public PortInventory {
public:
    // The folder paths are built as own strings, so roots may be a temporary, as it is in
    // system_port_inventory.
    explicit SystemPortInventory(const SystemRoots& roots)
        : usb_folder_(roots.dev + "/usb"), parport_folder_(roots.sys + "/class/parport") {}
    std::string usb_printer_device() override {
        std::string first;
        for_each_entry(usb_folder_, [&](const std::string& name) {
            const std::string path = usb_folder_ + "/" + name;
            // readdir promises no order, so the smallest path is kept. Paths compare as text: lp10
            // comes before lp2.
            if (name.rfind("lp", 0) == 0 && (first.empty() || path < first)) first = path;
        });
        return first;
    }
    bool has_parallel_port() override {
        bool any = false;
        for_each_entry(parport_folder_, [&](const std::string&) { any = true; });
        return any;
    }

private:
    template <typename Visit>
    static void for_each_entry(const std::string& folder, Visit visit) {
        DIR* dir = opendir(folder.c_str());
        // A folder that cannot be opened counts as empty, which reads as no USB printer or no
        // parallel port.
        if (dir == nullptr) return;
        while (const dirent* entry = readdir(dir)) {
            // Skipping "." and ".." matters to has_parallel_port, which would otherwise find a
            // port in an empty folder.
            if (entry->d_name[0] != '.') visit(std::string(entry->d_name));
        }
        closedir(dir);
    }

    std::string usb_folder_;
    std::string parport_folder_;
};

}  // namespace

PortInventory& system_port_inventory() {
    static SystemPortInventory inventory{SystemRoots{}};
    return inventory;
}

std::unique_ptr<PortInventory> port_inventory_under(const SystemRoots& roots) {
    return std::make_unique<SystemPortInventory>(roots);
}

// {"open", EACCES} on /dev/parport0 gives "open /dev/parport0: Permission denied". An empty object
// or an error of 0 leaves its part out.
std::string failure_reason(const DeviceFailure& failure, const std::string& object) {
    std::string text = failure.call;
    if (!object.empty()) text += " " + object;
    if (failure.error != 0) text += std::string(": ") + std::strerror(failure.error);
    return text;
}

std::string ppdev_failure_line(const DeviceFailure& failure, const std::string& device, PortInventory& inventory) {
    const std::string shown = ShownName(device).text();
    return with_usb_hint("No printer port: " + failure_reason(failure, shown) + ". " + advice_for(failure, shown),
                         inventory);
}

std::string io_failure_line(const DeviceFailure& failure, uint16_t base, const DeviceFailure* device_failure,
                            const std::string& device, PortInventory& inventory) {
    char range[24];
    // The sum is made in int and does not wrap at 16 bits; base 378h with three registers gives
    // "378h-37Ah".
    std::snprintf(range, sizeof range, "%Xh-%Xh", unsigned(base), unsigned(base + PRINTER_REGISTER_COUNT - 1));
    const std::string shown = ShownName(device).text();
    // Without a device_failure the device name appears nowhere in the line.
    const std::string tried_before = device_failure != nullptr ? failure_reason(*device_failure, shown) + "; " : "";
    const char* needs_root = failure.error == EPERM ? " (direct port I/O needs root)" : "";
    std::string advice;
    // The device's advice wins whatever ioperm answered: after ENOENT from open and EPERM from
    // ioperm, the line notes that direct I/O needs root, yet advises loading the modules.
    if (device_failure != nullptr) {
        advice = advice_for(*device_failure, shown);
    } else if (failure.error == ENOSYS) {
        advice = "This kernel has no direct port I/O: name the port's ppdev device (/dev/parportN).";
    } else {
        advice = "Run as root for direct port I/O, or name the port's ppdev device (/dev/parportN).";
    }
    return with_usb_hint("No printer port: " + tried_before + failure_reason(failure, range) + needs_root + ". " + advice,
                         inventory);
}

}  // namespace platform
