// The printer port through direct x86 port I/O (ioperm, inb, outb), for a
// machine without the ppdev device or a port named by its I/O base. ioperm
// needs root (CAP_SYS_RAWIO); the permission then belongs to the process,
// whatever its identity later, and to the children it forks.
//
// The program's register addresses (378h-37Ah) are moved to the port's own
// base. Where the port has an ECP control register, it is put in PS/2
// (byte) mode for the run, so that control bit 5 turns the data lines
// around, and its old value is written back when the port is given back.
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

// The ECP extended control register of an ISA port, from the base.
inline constexpr uint16_t ECP_CONTROL_OFFSET = 0x402;
// Its bits 7-5 choose the mode; 001 is PS/2 (byte) mode, with interrupts off.
inline constexpr uint8_t ECP_MODE_BITS = 0xE0;
inline constexpr uint8_t ECP_PS2_MODE = 0x34;

// The permission to reach a port's registers, gained while the process may
// still ask for it: base..base+2, and the ECP control register where one is
// known to lie. Given back when it goes (a child forked meanwhile keeps its own).
class IoPortGrant {
public:
    // ecp_control: the ECP register's address, 0 for none; a refusal of that
    // one leaves the port without it. Null, with the failure, where the
    // registers are refused.
    static std::unique_ptr<IoPortGrant> gain(IoPortCalls& calls, uint16_t base, uint16_t ecp_control,
                                             DeviceFailure& failure);
    ~IoPortGrant();
    IoPortGrant(const IoPortGrant&) = delete;
    IoPortGrant& operator=(const IoPortGrant&) = delete;

    uint16_t base() const { return base_; }
    uint16_t ecp_control() const { return ecp_control_; }
    // The ECP register turned out not to be one: its permission goes at once.
    void give_back_ecp_register();

private:
    IoPortGrant(IoPortCalls& calls, uint16_t base) : calls_(calls), base_(base) {}
    IoPortCalls& calls_;
    uint16_t base_;
    uint16_t ecp_control_ = 0;
};

class IopermPort final : public PrinterPort {
public:
    // Takes the granted port for the run: notes its data and control
    // registers and puts its ECP register (where granted and present) in
    // PS/2 mode.
    static std::unique_ptr<IopermPort> take(IoPortCalls& calls, IoPortGrant& grant);
    // Gives the data and control registers the values found (the data lines
    // forward), and the ECP register its old value.
    ~IopermPort() override;
    IopermPort(const IopermPort&) = delete;
    IopermPort& operator=(const IopermPort&) = delete;

    // Data and control registers; the status register is read-only.
    void write(uint16_t io_address, uint8_t value) override;
    uint8_t read(uint16_t io_address) override;

private:
    IopermPort(IoPortCalls& calls, uint16_t base) : calls_(calls), base_(base) {}
    void take_ecp_register(IoPortGrant& grant);

    IoPortCalls& calls_;
    uint16_t base_;
    bool written_ = false;  // a port never written is left as it was
    uint8_t data_found_ = 0;
    uint8_t control_found_ = 0;
    uint16_t ecp_control_ = 0;  // taken for the run, else 0
    uint8_t ecp_saved_ = 0;
};

}  // namespace platform
