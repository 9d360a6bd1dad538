// The PC speaker through the kernel's PC-speaker input device: an EV_SND
// SND_TONE event carries the frequency, 0 silencing. The kernel sounds only
// frequencies above 20 Hz and below 32767 Hz.
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <memory>

#include "seam/backends.h"

namespace platform {

// The kernel calls the speaker makes, so that tests can stand in for the device.
class EvdevToneCalls {
public:
    virtual ~EvdevToneCalls() = default;
    // open(path, O_WRONLY | O_CLOEXEC): the descriptor, or minus the error number.
    virtual int open_device(const char* path) = 0;
    // One write of the whole event: 0, or minus the error number.
    virtual int write_event(int fd, const input_event& event) = 0;
    virtual void close_device(int fd) = 0;
};

EvdevToneCalls& system_evdev_tone_calls();

inline constexpr const char* PC_SPEAKER_EVENT_PATH = "/dev/input/by-path/platform-pcspkr-event-spkr";

class EvdevSpeaker final : public Speaker {
public:
    // Null where the device cannot be opened for writing.
    static std::unique_ptr<EvdevSpeaker> open(EvdevToneCalls& calls, const char* path);
    ~EvdevSpeaker() override;
    EvdevSpeaker(const EvdevSpeaker&) = delete;
    EvdevSpeaker& operator=(const EvdevSpeaker&) = delete;

    // 18 Hz or less does nothing, as on the console.
    void start(uint16_t hertz) override;
    // One write of a prepared event: safe in a signal handler.
    void stop() override;

private:
    EvdevSpeaker(EvdevToneCalls& calls, int fd);
    EvdevToneCalls& calls_;
    int fd_;
    input_event silence_{};
};

}  // namespace platform
