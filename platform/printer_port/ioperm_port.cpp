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

// Data, status and control: 378h to 37Ah.
constexpr unsigned REGISTER_COUNT = PRINTER_CONTROL_REGISTER - PRINTER_DATA_REGISTER + 1;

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
    return io_address >= PRINTER_DATA_REGISTER && io_address < PRINTER_DATA_REGISTER + REGISTER_COUNT;
}

}  // namespace

IoPortCalls& system_io_port_calls() {
    static SystemIoPortCalls calls;
    return calls;
}

std::unique_ptr<IopermPort> IopermPort::open(IoPortCalls& calls, DeviceFailure& failure) {
    const int result = calls.ioperm(PRINTER_DATA_REGISTER, REGISTER_COUNT, 1);
    if (result < 0) {
        failure = {"ioperm", -result};
        return nullptr;
    }
    return std::unique_ptr<IopermPort>(new IopermPort(calls));
}

IopermPort::~IopermPort() { calls_.ioperm(PRINTER_DATA_REGISTER, REGISTER_COUNT, 0); }

void IopermPort::write(uint16_t io_address, uint8_t value) {
    if (io_address == PRINTER_DATA_REGISTER || io_address == PRINTER_CONTROL_REGISTER) calls_.outb(io_address, value);
}

uint8_t IopermPort::read(uint16_t io_address) {
    // Outside the three registers the permission does not reach: inb would fault.
    return is_port_register(io_address) ? calls_.inb(io_address) : 0xFF;
}

}  // namespace platform
