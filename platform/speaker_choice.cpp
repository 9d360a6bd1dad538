/*
 * Gives every terminal the silent speaker; the terminal itself goes unused.
 */
#include "platform/speaker_choice.h"

#include "platform/silent_speaker.h"

namespace platform {

std::unique_ptr<Speaker> open_speaker(Terminal&) { return std::make_unique<SilentSpeaker>(); }

}  // namespace platform
