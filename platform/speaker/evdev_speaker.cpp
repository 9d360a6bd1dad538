/*
 * Sounds tones by writing input events to a device descriptor that one EvdevSpeaker owns until its
 * destructor. Tones and silence take the same path and differ only in the event's value. Opening
 * the device is the whole test here: no trial event is written, and the speaker drops the results
 * of later writes.
 */
#include "platform/speaker/evdev_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

class SystemEvdevToneCalls final : public EvdevToneCalls {
public:
    int open_device(const char* path) override {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    int write_event(int fd, const input_event& event) override {
        const ssize_t written = ::write(fd, &event, sizeof event);
        if (written == ssize_t(sizeof event)) return 0;
        // A short write sets no errno, so it is reported as EIO.
        return written < 0 ? -errno : -EIO;
    }
    void close_device(int fd) override { ::close(fd); }
};

input_event tone_event(uint16_t hertz) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hertz;
    return event;
}

}  // namespace

EvdevToneCalls& system_evdev_tone_calls() {
    static SystemEvdevToneCalls calls;
    return calls;
}

std::unique_ptr<EvdevSpeaker> EvdevSpeaker::open(EvdevToneCalls& calls, const char* path) {
    const int fd = calls.open_device(path);
    if (fd < 0) return nullptr;
    return std::unique_ptr<EvdevSpeaker>(new EvdevSpeaker(calls, fd));
}

EvdevSpeaker::EvdevSpeaker(EvdevToneCalls& calls, int fd) : calls_(calls), fd_(fd), silence_(tone_event(0)) {}

EvdevSpeaker::~EvdevSpeaker() {
    stop();
    calls_.close_device(fd_);
}

void EvdevSpeaker::start(uint16_t hertz) {
    // A value of 0 would silence, so low frequencies are not written at all.
    if (hertz > 18) calls_.write_event(fd_, tone_event(hertz));
}

void EvdevSpeaker::stop() { calls_.write_event(fd_, silence_); }

}  // namespace platform
