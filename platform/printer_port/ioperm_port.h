// The printer port through direct x86 port I/O (ioperm, inb, outb), for a
// machine without the ppdev device. ioperm needs root (CAP_SYS_RAWIO); the
// permission then belongs to the process, whatever its identity later.
#pragma once

#include <memory>

#include "seam/backends.h"
#include "platform/process/device_failure.h"

namespace platform {

// The machine calls the backend makes, and nothing else, so that tests can
// stand in for the hardware.
class IoPortCalls {
public:
    virtual ~IoPortCalls() = default;
    // ioperm(first, count, turn_on): 0, or minus the error number.
    virtual int ioperm(unsigned long first, unsigned long count, int turn_on) = 0;
    virtual void outb(uint16_t io_address, uint8_t value) = 0;
    virtual uint8_t inb(uint16_t io_address) = 0;
};

// On a machine other than x86, ioperm fails with ENOSYS.
IoPortCalls& system_io_port_calls();

class IopermPort final : public PrinterPort {
public:
    // Gains access to 378h-37Ah; null, with the failure, when it is refused.
    static std::unique_ptr<IopermPort> open(IoPortCalls& calls, DeviceFailure& failure);
    // Gives the access back.
    ~IopermPort() override;
    IopermPort(const IopermPort&) = delete;
    IopermPort& operator=(const IopermPort&) = delete;

    // Data and control registers; the status register is read-only.
    void write(uint16_t io_address, uint8_t value) override;
    uint8_t read(uint16_t io_address) override;

private:
    explicit IopermPort(IoPortCalls& calls) : calls_(calls) {}
    IoPortCalls& calls_;
};

}  // namespace platform
