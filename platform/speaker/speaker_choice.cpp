/*
 * Picks the first speaker that opens and wraps it, so that a signal handler can silence it through
 * one atomic pointer. The wrapper publishes the inner speaker when built and withdraws it when
 * destroyed; tones pass straight through. The pointer holds one speaker at a time, so
 * stop_tone_now reaches the one opened last.
 */
#include "platform/speaker/speaker_choice.h"

#include <atomic>

#include "platform/speaker/bell_speaker.h"
#include "platform/process/ending_signals.h"
#include "platform/speaker/silent_speaker.h"

namespace platform {
namespace {

std::atomic<Speaker*> speaker_to_stop{nullptr};

// The chosen speaker, known to stop_tone_now while it lives. Each speaker
// silences itself when it goes.
class ChosenSpeaker final : public Speaker {
public:
    explicit ChosenSpeaker(std::unique_ptr<Speaker> inner) : inner_(std::move(inner)) {
        speaker_to_stop.store(inner_.get());
    }
    ~ChosenSpeaker() override {
        Speaker* mine = inner_.get();
        // Clears the pointer only while it still names this speaker, since a later one may have
        // replaced it. The body runs before inner_ is destroyed, so the pointer goes before its
        // object.
        speaker_to_stop.compare_exchange_strong(mine, nullptr);
    }
    ChosenSpeaker(const ChosenSpeaker&) = delete;
    ChosenSpeaker& operator=(const ChosenSpeaker&) = delete;

    void start(uint16_t hertz) override { inner_->start(hertz); }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<Speaker> inner_;
};

std::unique_ptr<Speaker> first_speaker(Terminal& terminal, bool interactive, ConsoleToneCalls& console,
                                       EvdevToneCalls& evdev) {
    if (!interactive) return std::make_unique<SilentSpeaker>();
    for (const char* path : CONSOLE_TONE_PATHS) {
        if (auto speaker = ConsoleSpeaker::open(console, path)) return speaker;
    }
    if (auto speaker = EvdevSpeaker::open(evdev, PC_SPEAKER_EVENT_PATH)) return speaker;
    // The bell needs no device to open, so the result is never null; ChosenSpeaker relies on that.
    return std::make_unique<BellSpeaker>(terminal);
}

}  // namespace

std::unique_ptr<Speaker> open_speaker(Terminal& terminal, bool interactive) {
    // A fatal signal must not leave the speaker sounding.
    register_emergency_stop(stop_tone_now);
    return open_speaker(terminal, interactive, system_console_tone_calls(), system_evdev_tone_calls());
}

std::unique_ptr<Speaker> open_speaker(Terminal& terminal, bool interactive, ConsoleToneCalls& console,
                                      EvdevToneCalls& evdev) {
    return std::make_unique<ChosenSpeaker>(first_speaker(terminal, interactive, console, evdev));
}

void stop_tone_now() {
    if (Speaker* speaker = speaker_to_stop.load()) speaker->stop();
}

}  // namespace platform
