/*
 * Sounds tones through a console descriptor that one ConsoleSpeaker owns from a successful probe
 * until its destructor. A frequency is turned into a timer divisor on its way to the ioctl, and a
 * divisor of 0 silences. The calls object is held by reference, so it must outlive the speaker.
 */
#include "platform/speaker/console_speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr uint32_t TIMER_HZ = 1193180;

class SystemConsoleToneCalls final : public ConsoleToneCalls {
public:
    int open_console(const char* path) override {
        const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    int sound(int fd, unsigned long divisor) override { return ::ioctl(fd, KIOCSOUND, divisor) == 0 ? 0 : -errno; }
    void close_console(int fd) override { ::close(fd); }
};

}  // namespace

// At 18 Hz the quotient is 66287, too large for 16 bits; 19 Hz gives 62798 and 440 Hz gives 2711.
uint16_t tone_divisor(uint16_t hertz) { return hertz <= 18 ? 0 : uint16_t(TIMER_HZ / hertz); }

ConsoleToneCalls& system_console_tone_calls() {
    static SystemConsoleToneCalls calls;
    return calls;
}

std::unique_ptr<ConsoleSpeaker> ConsoleSpeaker::open(ConsoleToneCalls& calls, const char* path) {
    const int fd = calls.open_console(path);
    if (fd < 0) return nullptr;
    // Silencing is the harmless probe: it fails wherever a tone would.
    if (calls.sound(fd, 0) != 0) {
        calls.close_console(fd);
        return nullptr;
    }
    return std::unique_ptr<ConsoleSpeaker>(new ConsoleSpeaker(calls, fd));
}

ConsoleSpeaker::~ConsoleSpeaker() {
    stop();
    calls_.close_console(fd_);
}

void ConsoleSpeaker::start(uint16_t hertz) {
    const uint16_t divisor = tone_divisor(hertz);
    // Passing 0 on would silence a tone already sounding.
    if (divisor != 0) calls_.sound(fd_, divisor);
}

void ConsoleSpeaker::stop() { calls_.sound(fd_, 0); }

}  // namespace platform
