// The printer port through Linux's user-space parallel-port device (ppdev):
// claimed for this process alone, then one ioctl per register access. The
// control register gets its raw bits; the kernel inverts nothing, so the
// cable's inversions reach the 8255 exactly as with direct port I/O.
// Control bit 5, the direction of the data lines, is the kernel's business:
// it goes to PPDATADIR (when it changes), the other bits to PPWCONTROL.
#pragma once

#include <memory>
#include <string>

#include "seam/backends.h"
#include "platform/process/device_failure.h"

namespace platform {

// The kernel calls the backend makes, and nothing else, so that tests can
// stand in for the device. Each returns minus the error number on failure.
class PpdevCalls {
public:
    virtual ~PpdevCalls() = default;
    // open(path, O_RDWR | O_CLOEXEC): the descriptor.
    virtual int open_device(const char* path) = 0;
    // ioctl(fd, request, byte): 0. byte is null for PPEXCL, PPCLAIM and PPRELEASE.
    virtual int ioctl(int fd, unsigned long request, unsigned char* byte) = 0;
    // ioctl(fd, request, value) for the requests that take an int (PPDATADIR).
    virtual int ioctl_int(int fd, unsigned long request, int* value) = 0;
    virtual void close_device(int fd) = 0;
};

PpdevCalls& system_ppdev_calls();

// The port of a run that names none: ppdev's first device, else direct I/O at 378h.
inline constexpr const char* PPDEV_PATH = DEFAULT_PORT_DEVICE;

// The device opened for a run, before any claim, while the process may
// still open it: two openings of it, because the kernel keeps a refused
// exclusive request with its opening, so that a shared claim needs one of
// its own. Both are closed when it goes (a child forked meanwhile keeps its own).
class PpdevOpening {
public:
    // Null, with the failure, where the device cannot be opened.
    static std::unique_ptr<PpdevOpening> open(PpdevCalls& calls, const std::string& path, DeviceFailure& failure);
    ~PpdevOpening();
    PpdevOpening(const PpdevOpening&) = delete;
    PpdevOpening& operator=(const PpdevOpening&) = delete;

    const std::string& path() const { return path_; }
    int exclusive_descriptor() const { return exclusive_fd_; }
    int shared_descriptor() const { return shared_fd_; }

private:
    PpdevOpening(PpdevCalls& calls, std::string path, int exclusive_fd, int shared_fd)
        : calls_(calls), path_(std::move(path)), exclusive_fd_(exclusive_fd), shared_fd_(shared_fd) {}
    PpdevCalls& calls_;
    std::string path_;
    int exclusive_fd_;
    int shared_fd_;
};

class PpdevPort final : public PrinterPort {
public:
    // Claims the opened port: exclusively, or shared where the kernel
    // refuses that because another driver (lp) is registered on it; null,
    // with the call that failed, when it cannot be claimed.
    static std::unique_ptr<PpdevPort> claim(PpdevCalls& calls, const PpdevOpening& opening, DeviceFailure& failure);
    // Turns the data lines forward, gives the data and control registers the
    // values the claim found and releases the port.
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // Data (378h) and control (37Ah) registers; the status register is read-only.
    void write(uint16_t io_address, uint8_t value) override;
    // Data (the pins), status, and control (the kernel's copy of it).
    uint8_t read(uint16_t io_address) override;

private:
    PpdevPort(PpdevCalls& calls, int fd, const std::string& path) : calls_(calls), fd_(fd), path_(path) {}
    // An access failed after the claim (the port went away): ends the run.
    void access(unsigned long request, const char* request_name, unsigned char* byte);
    void set_direction(bool reverse);
    void note_lines_found();
    [[noreturn]] void fail(const char* request_name, int result);

    PpdevCalls& calls_;
    int fd_;
    bool reversed_ = false;  // the claim leaves the data lines driven by the PC
    bool written_ = false;  // a port never written is left as it was
    unsigned char data_found_ = 0;
    unsigned char control_found_ = 0;
    std::string path_;
    std::string failure_message_;
};

}  // namespace platform
