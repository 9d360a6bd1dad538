// Every printer port of a run, checked and opened at its start. Started
// set-user-ID or set-group-ID, the program has set its borrowed identity
// aside by then; the ports are checked as the user (port_check.h), opened as
// the user where the user may, then with the identity taken back for the
// rest, and the identity is given up for good before anything else runs (the
// terminal, any other file, any child). The openings and the permissions
// stay for the run and its children.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/printer_port/listed_printer_ports.h"
#include "platform/printer_port/opened_port.h"
#include "platform/printer_port/port_check.h"
#include "platform/process/identity_drop.h"

namespace platform {

// Everything the check and the opening reach.
struct PortMachine {
    PpdevCalls& ppdev;
    IoPortCalls& io_ports;
    IdentityCalls& identity;
    DeviceNodeCalls& nodes;
    PortInventory& inventory;
    SystemRoots roots;
};
PortMachine system_port_machine();

class RunPorts {
public:
    // "" when the run may go on; else the line, without the program's name,
    // that ends it with status 1: a port refused, or an identity that could
    // not be taken back or given up. No port is left open then.
    const std::string& failure() const { return failure_; }
    // The port of one of the run's requests; null for one it did not ask for.
    OpenedPort* port(const PortRequest& request);

private:
    friend RunPorts open_ports_of_run(const std::vector<PortRequest>&, PortMachine&, const std::vector<gid_t>&);
    std::string failure_;
    std::vector<std::unique_ptr<OpenedPort>> ports_;
};

// requests: the run's ports, each once ({} for the default); none for a run
// that reaches no chip, which only gives the borrowed identity up.
// own_groups: the supplementary groups the program started with.
RunPorts open_ports_of_run(const std::vector<PortRequest>& requests, PortMachine& machine,
                           const std::vector<gid_t>& own_groups);

}  // namespace platform
