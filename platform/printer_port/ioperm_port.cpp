#include "platform/printer_port/ioperm_port.h"

#include <cerrno>

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
#include <sys/io.h>
#define EAROM_HAS_PORT_IO 1
#else
#define EAROM_HAS_PORT_IO 0
#endif

namespace platform {
namespace {

class SystemIoPortCalls final : public IoPortCalls {
public:
#if EAROM_HAS_PORT_IO
    int ioperm(unsigned long first, unsigned long count, int turn_on) override {
        return ::ioperm(first, count, turn_on) == 0 ? 0 : -errno;
    }
    void outb(uint16_t io_address, uint8_t value) override { ::outb(value, io_address); }
    uint8_t inb(uint16_t io_address) override { return ::inb(io_address); }
#else
    int ioperm(unsigned long, unsigned long, int) override { return -ENOSYS; }
    // Never reached: no port is ever granted here.
    void outb(uint16_t, uint8_t) override {}
    uint8_t inb(uint16_t) override { return 0xFF; }
#endif
};

bool is_port_register(uint16_t io_address) {
    return io_address >= PRINTER_DATA_REGISTER && io_address < PRINTER_DATA_REGISTER + PRINTER_REGISTER_COUNT;
}

}  // namespace

IoPortCalls& system_io_port_calls() {
    static SystemIoPortCalls calls;
    return calls;
}

std::unique_ptr<IoPortGrant> IoPortGrant::gain(IoPortCalls& calls, uint16_t base, uint16_t ecp_control,
                                               DeviceFailure& failure) {
    const int result = calls.ioperm(base, PRINTER_REGISTER_COUNT, 1);
    if (result < 0) {
        failure = {"ioperm", -result};
        return nullptr;
    }
    std::unique_ptr<IoPortGrant> grant(new IoPortGrant(calls, base));
    if (ecp_control != 0 && calls.ioperm(ecp_control, 1, 1) == 0) grant->ecp_control_ = ecp_control;
    return grant;
}

void IoPortGrant::give_back_ecp_register() {
    if (ecp_control_ == 0) return;
    calls_.ioperm(ecp_control_, 1, 0);
    ecp_control_ = 0;
}

IoPortGrant::~IoPortGrant() {
    give_back_ecp_register();
    calls_.ioperm(base_, PRINTER_REGISTER_COUNT, 0);
}

std::unique_ptr<IopermPort> IopermPort::take(IoPortCalls& calls, IoPortGrant& grant) {
    const uint16_t base = grant.base();
    std::unique_ptr<IopermPort> port(new IopermPort(calls, base));
    port->data_found_ = calls.inb(uint16_t(base + DATA_REGISTER_OFFSET));
    port->control_found_ = calls.inb(uint16_t(base + CONTROL_REGISTER_OFFSET));
    port->take_ecp_register(grant);
    return port;
}

void IopermPort::take_ecp_register(IoPortGrant& grant) {
    const uint16_t ecr = grant.ecp_control();
    if (ecr == 0) return;
    // An idle ECP register reads its FIFO empty and not full (bits 1-0 = 01).
    // A port that decodes only ten address lines shows its control register
    // there instead, which it never reads as the same value.
    const uint8_t old = calls_.inb(ecr);
    const bool present = (old & 0x03) == 0x01 && old != calls_.inb(uint16_t(base_ + CONTROL_REGISTER_OFFSET));
    if (present) {
        calls_.outb(ecr, ECP_PS2_MODE);
        if ((calls_.inb(ecr) & ECP_MODE_BITS) == (ECP_PS2_MODE & ECP_MODE_BITS)) {
            ecp_control_ = ecr;
            ecp_saved_ = old;
            return;
        }
        calls_.outb(ecr, old);
    }
    grant.give_back_ecp_register();
}

IopermPort::~IopermPort() {
    // The data lines forward again, and the data and control registers as
    // they were found, before the ECP register gets its old mode back.
    if (written_) {
        calls_.outb(uint16_t(base_ + DATA_REGISTER_OFFSET), data_found_);
        calls_.outb(uint16_t(base_ + CONTROL_REGISTER_OFFSET), uint8_t(control_found_ & ~DATA_LINES_RELEASED));
    }
    if (ecp_control_ != 0) calls_.outb(ecp_control_, ecp_saved_);
}

void IopermPort::write(uint16_t io_address, uint8_t value) {
    if (io_address == PRINTER_DATA_REGISTER || io_address == PRINTER_CONTROL_REGISTER) {
        written_ = true;
        calls_.outb(uint16_t(base_ + (io_address - FIRST_PRINTER_PORT_BASE)), value);
    }
}

uint8_t IopermPort::read(uint16_t io_address) {
    // Outside the three registers the permission does not reach: inb would fault.
    return is_port_register(io_address) ? calls_.inb(uint16_t(base_ + (io_address - FIRST_PRINTER_PORT_BASE))) : 0xFF;
}

}  // namespace platform
