// The PC speaker through a virtual console's tone ioctl (KIOCSOUND): the
// console's timer 2 divides 1193180 Hz by a 16-bit divisor.
#pragma once

#include <cstdint>
#include <memory>

#include "seam/backends.h"

namespace platform {

// The divisor for a frequency; 0 (nothing to sound) for 18 Hz or less, which
// no 16-bit divisor reaches.
uint16_t tone_divisor(uint16_t hertz);

// The kernel calls the speaker makes, so that tests can stand in for the console.
class ConsoleToneCalls {
public:
    virtual ~ConsoleToneCalls() = default;
    // open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC): the descriptor, or minus the error number.
    virtual int open_console(const char* path) = 0;
    // ioctl(fd, KIOCSOUND, divisor), 0 silencing: 0, or minus the error number.
    virtual int sound(int fd, unsigned long divisor) = 0;
    virtual void close_console(int fd) = 0;
};

ConsoleToneCalls& system_console_tone_calls();

// The controlling terminal when it is a virtual console, else the foreground one.
inline constexpr const char* CONSOLE_TONE_PATHS[] = {"/dev/tty", "/dev/tty0"};

class ConsoleSpeaker final : public Speaker {
public:
    // Null where the path is no console that lets this process sound its
    // speaker (a pseudo-terminal answers ENOTTY; another VT, EPERM).
    static std::unique_ptr<ConsoleSpeaker> open(ConsoleToneCalls& calls, const char* path);
    ~ConsoleSpeaker() override;
    ConsoleSpeaker(const ConsoleSpeaker&) = delete;
    ConsoleSpeaker& operator=(const ConsoleSpeaker&) = delete;

    void start(uint16_t hertz) override;
    // One ioctl: safe in a signal handler.
    void stop() override;

private:
    ConsoleSpeaker(ConsoleToneCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    ConsoleToneCalls& calls_;
    int fd_;
};

}  // namespace platform
