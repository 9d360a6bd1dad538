// One printer port of a run as its start opened it, before any claim: the
// ppdev device's openings, or the permission for its registers, or the line
// that says why it could not be had. A LazyPrinterPort claims and sets it up
// at its first register access, in this process or in a child forked since.
#pragma once

#include <memory>
#include <string>

#include "seam/seam_types.h"
#include "platform/printer_port/ioperm_port.h"
#include "platform/printer_port/port_failure_text.h"
#include "platform/printer_port/ppdev_port.h"

namespace platform {

struct OpenedPort {
    OpenedPort(PpdevCalls& ppdev_calls, IoPortCalls& io_port_calls, PortInventory& inventory, PortRequest request)
        : ppdev_calls(ppdev_calls), io_port_calls(io_port_calls), inventory(inventory), request(std::move(request)) {}

    PpdevCalls& ppdev_calls;
    IoPortCalls& io_port_calls;
    PortInventory& inventory;
    PortRequest request;  // as the run asked for it
    // Exactly one of these three.
    std::unique_ptr<PpdevOpening> device;
    std::unique_ptr<IoPortGrant> registers;
    std::string failure;
};

}  // namespace platform
