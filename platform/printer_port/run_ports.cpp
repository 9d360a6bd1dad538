#include "platform/printer_port/run_ports.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

const char* const IDENTITY_ADVICE = "; run earom as the operator, with /dev/parport0 (group lp)";

// One port on its way to being opened.
struct Opening {
    CheckedPort checked;
    std::unique_ptr<OpenedPort> port;
    // What opening the default's device met where it was not there, for the
    // line of a direct I/O that fails too.
    bool device_missing = false;
    DeviceFailure device_failure;
    // What waits for the borrowed identity.
    enum class Waits { nothing, device, registers } waits = Waits::nothing;
};

void open_device(Opening& opening, PortMachine& machine, DeviceFailure& failure) {
    opening.port->device = PpdevOpening::open(machine.ppdev, opening.checked.device, failure);
}

void gain_registers(Opening& opening, PortMachine& machine) {
    DeviceFailure failure;
    const CheckedPort& checked = opening.checked;
    opening.port->registers = IoPortGrant::gain(machine.io_ports, checked.io_base, checked.ecp_control, failure);
    if (opening.port->registers) return;
    opening.port->failure = io_failure_line(failure, checked.io_base,
                                            opening.device_missing ? &opening.device_failure : nullptr,
                                            checked.device, machine.inventory);
}

// With the identity the process has now: the user's in a run with borrowed
// rights, where what needs more waits for the borrowed identity.
void open_as_is(Opening& opening, PortMachine& machine, bool borrowed_rights) {
    const CheckedPort& checked = opening.checked;
    if (!checked.device.empty()) {
        DeviceFailure failure;
        open_device(opening, machine, failure);
        if (opening.port->device) return;
        const bool in_open = std::strcmp(failure.call, "open") == 0;
        if (borrowed_rights && checked.device_is_ppdev && in_open && (failure.error == EACCES || failure.error == EPERM)) {
            opening.waits = Opening::Waits::device;
            return;
        }
        // The default's device is not there: direct I/O at 378h, where it
        // would not fight a kernel driver for the port.
        if (!(in_open && failure.error == ENOENT && checked.io_base != 0)) {
            opening.port->failure = ppdev_failure_line(failure, checked.device, machine.inventory);
            return;
        }
        opening.device_missing = true;
        opening.device_failure = failure;
    }
    if (borrowed_rights) {
        opening.waits = Opening::Waits::registers;
        return;
    }
    gain_registers(opening, machine);
}

void open_with_borrowed_identity(Opening& opening, PortMachine& machine) {
    if (opening.waits == Opening::Waits::registers) return gain_registers(opening, machine);
    DeviceFailure failure;
    open_device(opening, machine, failure);
    if (!opening.port->device) opening.port->failure = ppdev_failure_line(failure, opening.checked.device, machine.inventory);
}

}  // namespace

PortMachine system_port_machine() {
    return {system_ppdev_calls(), system_io_port_calls(), system_identity_calls(), system_device_node_calls(),
            system_port_inventory(), SystemRoots{}};
}

OpenedPort* RunPorts::port(const PortRequest& request) {
    for (const std::unique_ptr<OpenedPort>& port : ports_) {
        if (port->request.device == request.device && port->request.io_base == request.io_base) return port.get();
    }
    return nullptr;
}

RunPorts open_ports_of_run(const std::vector<PortRequest>& requests, PortMachine& machine,
                           const std::vector<gid_t>& own_groups) {
    RunPorts run;
    IdentityCalls& identity = machine.identity;
    const bool borrowed_rights = holds_borrowed_identity(identity) && !started_by_root(identity);
    // Whatever happens, the identity is given up for good before the run goes on or ends.
    const auto give_up = [&](std::string failure) {
        DeviceFailure drop_failure;
        if (!drop_to_real_identity(identity, own_groups, drop_failure) && failure.empty()) {
            failure = "cannot give up the set-user-ID identity after opening the printer port: " +
                      failure_reason(drop_failure, "") + IDENTITY_ADVICE;
        }
        // Access gained under another identity is given back before the report.
        if (!failure.empty()) run.ports_.clear();
        run.failure_ = failure;
    };
    // The check, and the first openings, as the user (the program's start
    // has set the identity aside already; this makes sure of it).
    if (DeviceFailure failure; !set_aside_borrowed_identity(identity, failure)) {
        give_up("cannot set the set-user-ID identity aside: " + failure_reason(failure, "") + IDENTITY_ADVICE);
        return run;
    }
    const PortCheck check = check_ports(requests, borrowed_rights, machine.nodes, machine.roots);
    if (!check.refusal.empty()) {
        give_up(check.refusal);
        return run;
    }

    std::vector<Opening> openings;
    for (const CheckedPort& checked : check.ports) {
        Opening opening;
        opening.checked = checked;
        opening.port =
            std::make_unique<OpenedPort>(machine.ppdev, machine.io_ports, machine.inventory, checked.request);
        open_as_is(opening, machine, borrowed_rights);
        openings.push_back(std::move(opening));
    }
    bool waiting = false;
    for (const Opening& opening : openings) waiting = waiting || opening.waits != Opening::Waits::nothing;
    if (waiting) {
        DeviceFailure take_back_failure;
        if (!take_back_borrowed_identity(identity, take_back_failure)) {
            give_up("cannot take back the set-user-ID identity to open the printer port: " +
                    failure_reason(take_back_failure, "") + IDENTITY_ADVICE);
            return run;
        }
        for (Opening& opening : openings) {
            if (opening.waits != Opening::Waits::nothing) open_with_borrowed_identity(opening, machine);
        }
    }
    for (Opening& opening : openings) run.ports_.push_back(std::move(opening.port));
    give_up("");
    return run;
}

}  // namespace platform
