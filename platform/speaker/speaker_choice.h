// Finds the machine's tone generator, as a PC-speaker utility does: the
// console's tone ioctl where a virtual console lets this process use it, else
// the kernel's PC-speaker input device, else the terminal's bell. A terminal
// that is not interactive (plain lines on a pipe or a file) stays silent.
#pragma once

#include <memory>

#include "seam/backends.h"
#include "platform/speaker/console_speaker.h"
#include "platform/speaker/evdev_speaker.h"

namespace platform {

std::unique_ptr<Speaker> open_speaker(Terminal& terminal, bool interactive);
// The same, on the device calls given (for tests).
std::unique_ptr<Speaker> open_speaker(Terminal& terminal, bool interactive, ConsoleToneCalls& console,
                                      EvdevToneCalls& evdev);

// Silences the tone of the speaker open_speaker returned, while that speaker
// lives. Async-signal-safe (one ioctl or one write, no allocation, no lock):
// for a handler of a fatal signal.
void stop_tone_now();

}  // namespace platform
