/*
 * Turns the run's port requests, in order, into the devices, I/O bases and ECP addresses that may
 * be opened. Refusals arise only under borrowed rights, and the first one empties the result and
 * ends the check. The file system is asked about nodes through DeviceNodeCalls, while the kernel's
 * port list is read at most once, when a base first needs it.
 */
#include "platform/printer_port/port_check.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/printer_port/ioperm_port.h"
#include "seam/shown_text.h"

namespace platform {
namespace {

class SystemDeviceNodeCalls final : public DeviceNodeCalls {
public:
    int resolve(const std::string& path, std::string& resolved) override {
        // With a null buffer realpath allocates its result, which has to be freed once copied.
        char* whole = ::realpath(path.c_str(), nullptr);
        if (whole == nullptr) return errno;
        resolved = whole;
        std::free(whole);
        return 0;
    }
    int device_node(const std::string& path, bool& character_device, unsigned& major) override {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return errno;
        character_device = S_ISCHR(status.st_mode);
        // st_rdev is the device that the node stands for; st_dev would be the file system that
        // holds the node.
        major = ::major(status.st_rdev);
        return 0;
    }
};

bool is_isa_base(uint16_t base) {
    return std::find(std::begin(ISA_PRINTER_BASES), std::end(ISA_PRINTER_BASES), base) != std::end(ISA_PRINTER_BASES);
}

const ListedPort* listed_at(const std::vector<ListedPort>& listed, uint16_t base) {
    for (const ListedPort& port : listed) {
        if (port.base == base) return &port;
    }
    return nullptr;
}

// Where the base's ECP control register is known to lie, or 0.
uint16_t ecp_control_of(const std::vector<ListedPort>& listed, uint16_t base) {
    // The kernel's entry wins even where it gives 0: a listed 378h without ECP registers is not
    // probed, an unlisted one is probed at 77Ah.
    if (const ListedPort* port = listed_at(listed, base)) return port->ecp_control;
    return is_isa_base(base) ? uint16_t(base + ECP_CONTROL_OFFSET) : 0;
}

std::string hex_base(uint16_t base) {
    // The longest text, FFFFh, takes six bytes with its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%Xh", unsigned(base));
    return text;
}

std::string base_refusal(uint16_t base, const std::vector<ListedPort>& listed) {
    std::string known;
    for (const ListedPort& port : listed) known += (known.empty() ? "" : ", ") + hex_base(port.base);
    return hex_base(base) + " is not a printer port of this machine (" +
           (known.empty() ? std::string("the kernel lists none") : "known: " + known) +
           "); only root may name another base";
}

std::string device_refusal(const std::string& path) {
    return ShownName(path).text() + " is not a printer port device (/dev/parportN)";
}

// "/dev/parport" and a number.
bool is_ppdev_path(const std::string& path) {
    const std::string stem = "/dev/parport";
    // "/dev/parport0" passes; the bare stem fails on its size, and "/dev/parport0a" on its last
    // character.
    return path.size() > stem.size() && path.compare(0, stem.size(), stem) == 0 &&
           path.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

// The node that the path resolves to as the user, where it is ppdev's; else
// the error number (ENODEV for a node that is something else). Nothing is opened.
int ppdev_node_of(DeviceNodeCalls& nodes, const std::string& path, std::string& node) {
    if (const int error = nodes.resolve(path, node)) return error;
    // Judged on the resolved path, so a link that leads to /dev/parport0 passes whatever its own
    // name, and a link called parport0 that leads elsewhere does not.
    if (!is_ppdev_path(node)) return ENODEV;
    bool character_device = false;
    unsigned major = 0;
    if (const int error = nodes.device_node(node, character_device, major)) return error;
    // The major number alone proves nothing, as block devices are numbered separately from
    // character devices.
    return character_device && major == PPDEV_MAJOR ? 0 : ENODEV;
}

}  // namespace

DeviceNodeCalls& system_device_node_calls() {
    static SystemDeviceNodeCalls calls;
    return calls;
}

PortCheck check_ports(const std::vector<PortRequest>& requests, bool borrowed_rights, DeviceNodeCalls& nodes,
                      const SystemRoots& roots) {
    PortCheck check;
    std::vector<ListedPort> listed;
    bool listed_read = false;
    const auto machine_ports = [&]() -> const std::vector<ListedPort>& {
        if (!listed_read) listed = listed_printer_ports(roots);
        listed_read = true;
        return listed;
    };
    for (const PortRequest& request : requests) {
        CheckedPort port;
        port.request = request;
        if (request.io_base != 0) {
            if (borrowed_rights && !is_isa_base(request.io_base) && listed_at(machine_ports(), request.io_base) == nullptr) {
                check.refusal = base_refusal(request.io_base, machine_ports());
                // A refusal holds for the whole run, so the ports that already passed are dropped
                // too.
                check.ports.clear();
                return check;
            }
            port.io_base = request.io_base;
        } else if (!request.device.empty()) {
            port.device = request.device;
            // The resolved node replaces the path asked for, so the path handed on is the one that
            // was checked; request still holds the original.
            if (borrowed_rights) {
                // The same words whatever the reason, so that the refusal
                // tells nothing of a path the user cannot see.
                if (ppdev_node_of(nodes, request.device, port.device) != 0) {
                    check.refusal = device_refusal(request.device);
                    check.ports.clear();
                    return check;
                }
                port.device_is_ppdev = true;
            }
        } else {
            // The default: ppdev's first device where it exists, else 378h.
            port.device = PPDEV_PATH;
            // Unlike a named port, the default carries both a device and a base.
            port.io_base = FIRST_PRINTER_PORT_BASE;
            if (borrowed_rights) {
                std::string node;
                const int error = ppdev_node_of(nodes, PPDEV_PATH, node);
                // ENOENT is no refusal, since the base remains to fall back on. Other errors end
                // the run, such as ENODEV where the path resolves to something else.
                if (error != 0 && error != ENOENT) {
                    check.refusal = device_refusal(PPDEV_PATH);
                    check.ports.clear();
                    return check;
                }
                port.device_is_ppdev = error == 0;
            }
        }
        // A port named by its device has base 0 here and keeps ecp_control at 0.
        if (port.io_base != 0) port.ecp_control = ecp_control_of(machine_ports(), port.io_base);
        check.ports.push_back(port);
    }
    return check;
}

}  // namespace platform
