// Which printer ports a run may open, judged before any is touched. A run
// with borrowed rights (started set-user-ID or set-group-ID by a user other
// than root) reaches printer ports only: a base this machine knows as one
// (the ISA printer bases, or one the kernel lists), and a device path that
// resolves, as the user, to a ppdev node /dev/parportN. Any other run may
// name any base and any path, with the rights it has.
//
// The ECP control register of a base is probed only where the machine's
// listing puts it, or at base + 402h for the ISA bases; for any other base
// not at all.
#pragma once

#include <string>
#include <vector>

#include "seam/seam_types.h"
#include "platform/printer_port/listed_printer_ports.h"
#include "platform/printer_port/ppdev_port.h"

namespace platform {

// The file-system calls the check makes, as the user, and nothing else, so
// that tests can stand in for the nodes of /dev.
class DeviceNodeCalls {
public:
    virtual ~DeviceNodeCalls() = default;
    // realpath(path): 0 with the path free of links, or the error number.
    virtual int resolve(const std::string& path, std::string& resolved) = 0;
    // stat(path): 0 with whether it is a character device and its major
    // number, or the error number.
    virtual int device_node(const std::string& path, bool& character_device, unsigned& major) = 0;
};
DeviceNodeCalls& system_device_node_calls();

// ppdev's character devices.
inline constexpr unsigned PPDEV_MAJOR = 99;

// One port of a run, checked.
struct CheckedPort {
    PortRequest request;        // as asked: neither field set for the default
    std::string device;         // the ppdev device to open, or empty
    uint16_t io_base = 0;       // direct I/O: the base asked for, or 378h where the default's device does not exist
    uint16_t ecp_control = 0;   // the ECP control register to probe, 0 for none
    // A run with borrowed rights may open the device with them: it is ppdev's node.
    bool device_is_ppdev = false;
};

struct PortCheck {
    // "" when every port may be opened; else the line, without the
    // program's name, that ends the run before any port is touched.
    std::string refusal;
    std::vector<CheckedPort> ports;
};

// requests: the ports of the run, each once ({} for the default).
PortCheck check_ports(const std::vector<PortRequest>& requests, bool borrowed_rights, DeviceNodeCalls& nodes,
                      const SystemRoots& roots);

}  // namespace platform
