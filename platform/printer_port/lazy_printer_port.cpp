/*
 * Claims the opened port at the first register access and keeps either the claimed port or a
 * failure line. A failed claim is therefore not tried again: each later access throws the same
 * line.
 */
#include "platform/printer_port/lazy_printer_port.h"

namespace platform {

PrinterPort& LazyPrinterPort::port() {
    if (!claimed_ && failure_message_.empty()) claim();
    if (!claimed_) throw PlatformUnavailable{failure_message_.c_str()};
    return *claimed_;
}

void LazyPrinterPort::claim() {
    if (opened_.registers) {
        claimed_ = IopermPort::take(opened_.io_port_calls, *opened_.registers);
        return;
    }
    if (!opened_.device) {
        failure_message_ = opened_.failure;
        return;
    }
    DeviceFailure failure;
    claimed_ = PpdevPort::claim(opened_.ppdev_calls, *opened_.device, failure);
    if (!claimed_) failure_message_ = ppdev_failure_line(failure, opened_.device->path(), opened_.inventory);
}

}  // namespace platform
