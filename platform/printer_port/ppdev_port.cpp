#include "platform/printer_port/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

class SystemPpdevCalls final : public PpdevCalls {
public:
    int open_device(const char* path) override {
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    int ioctl(int fd, unsigned long request, unsigned char* byte) override {
        return ::ioctl(fd, request, byte) == 0 ? 0 : -errno;
    }
    int ioctl_int(int fd, unsigned long request, int* value) override {
        return ::ioctl(fd, request, value) == 0 ? 0 : -errno;
    }
    void close_device(int fd) override { ::close(fd); }
};

}  // namespace

PpdevCalls& system_ppdev_calls() {
    static SystemPpdevCalls calls;
    return calls;
}

std::unique_ptr<PpdevOpening> PpdevOpening::open(PpdevCalls& calls, const std::string& path, DeviceFailure& failure) {
    const int exclusive_fd = calls.open_device(path.c_str());
    if (exclusive_fd < 0) {
        failure = {"open", -exclusive_fd};
        return nullptr;
    }
    const int shared_fd = calls.open_device(path.c_str());
    if (shared_fd < 0) {
        failure = {"open", -shared_fd};
        calls.close_device(exclusive_fd);
        return nullptr;
    }
    return std::unique_ptr<PpdevOpening>(new PpdevOpening(calls, path, exclusive_fd, shared_fd));
}

PpdevOpening::~PpdevOpening() {
    calls_.close_device(exclusive_fd_);
    calls_.close_device(shared_fd_);
}

namespace {

// Claims the port on one opening, exclusively when asked: true, or false
// with the call that failed. Claiming gives the control register 0Ch: both
// strobes released, harmless to the 8255.
bool claim_on(PpdevCalls& calls, int fd, bool exclusive, DeviceFailure& failure) {
    // Exclusive access must be asked for before the claim.
    if (exclusive) {
        if (const int result = calls.ioctl(fd, PPEXCL, nullptr); result < 0) {
            failure = {"PPEXCL", -result};
            return false;
        }
    }
    int result = calls.ioctl(fd, PPCLAIM, nullptr);
    // The opening is the run's, shared with every child of a bench: a child
    // that died without giving the port back (killed, crashed) left it
    // claimed through the opening, which the kernel answers with EINVAL.
    if (result == -EINVAL) {
        calls.ioctl(fd, PPRELEASE, nullptr);
        result = calls.ioctl(fd, PPCLAIM, nullptr);
    }
    if (result < 0) {
        failure = {"PPCLAIM", -result};
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<PpdevPort> PpdevPort::claim(PpdevCalls& calls, const PpdevOpening& opening, DeviceFailure& failure) {
    int fd = opening.exclusive_descriptor();
    bool claimed = claim_on(calls, fd, true, failure);
    // The kernel refuses an exclusive claim (ENXIO) while another driver is
    // registered on the port, as lp is on many desktops. A shared claim still
    // keeps the port for this process: the others wait until it is released.
    if (!claimed && std::strcmp(failure.call, "PPCLAIM") == 0 && failure.error == ENXIO) {
        fd = opening.shared_descriptor();
        claimed = claim_on(calls, fd, false, failure);
    }
    if (!claimed) return nullptr;
    std::unique_ptr<PpdevPort> port(new PpdevPort(calls, fd, opening.path()));
    port->note_lines_found();
    return port;
}

void PpdevPort::note_lines_found() {
    // The kernel's copy of the control register, and the data lines' pins.
    calls_.ioctl(fd_, PPRCONTROL, &control_found_);
    calls_.ioctl(fd_, PPRDATA, &data_found_);
}

PpdevPort::~PpdevPort() {
    // The next user of the port finds the PC driving its data lines again,
    // and the data and control lines as the claim found them.
    if (reversed_) {
        int forward = 0;
        calls_.ioctl_int(fd_, PPDATADIR, &forward);
    }
    if (written_) {
        calls_.ioctl(fd_, PPWDATA, &data_found_);
        unsigned char control = control_found_ & ~DATA_LINES_RELEASED;
        calls_.ioctl(fd_, PPWCONTROL, &control);
    }
    calls_.ioctl(fd_, PPRELEASE, nullptr);
}

void PpdevPort::access(unsigned long request, const char* request_name, unsigned char* byte) {
    const int result = calls_.ioctl(fd_, request, byte);
    if (result != 0) fail(request_name, result);
}

void PpdevPort::fail(const char* request_name, int result) {
    failure_message_ = "The printer port failed: " + std::string(request_name) + " on " + path_ + ": " +
                       std::strerror(-result) + ". Check the port, then start again.";
    throw PlatformUnavailable{failure_message_.c_str()};
}

void PpdevPort::write(uint16_t io_address, uint8_t value) {
    written_ = true;
    if (io_address == PRINTER_DATA_REGISTER) {
        unsigned char byte = value;
        access(PPWDATA, "PPWDATA", &byte);
    }
    if (io_address == PRINTER_CONTROL_REGISTER) {
        // The direction first when the lines are released, last when they are
        // taken back: the PC never drives them while the strobe may be asserted.
        const bool reverse = (value & DATA_LINES_RELEASED) != 0;
        if (reverse && !reversed_) set_direction(true);
        unsigned char byte = value & ~DATA_LINES_RELEASED;
        access(PPWCONTROL, "PPWCONTROL", &byte);
        if (!reverse && reversed_) set_direction(false);
    }
}

void PpdevPort::set_direction(bool reverse) {
    int direction = reverse ? 1 : 0;
    const int result = calls_.ioctl_int(fd_, PPDATADIR, &direction);
    if (result != 0) fail("PPDATADIR", result);
    reversed_ = reverse;
}

uint8_t PpdevPort::read(uint16_t io_address) {
    unsigned char byte = 0xFF;
    if (io_address == PRINTER_DATA_REGISTER) access(PPRDATA, "PPRDATA", &byte);
    if (io_address == PRINTER_STATUS_REGISTER) access(PPRSTATUS, "PPRSTATUS", &byte);
    if (io_address == PRINTER_CONTROL_REGISTER) access(PPRCONTROL, "PPRCONTROL", &byte);
    return byte;
}

}  // namespace platform
