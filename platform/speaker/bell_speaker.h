// A terminal without a tone generator: its bell, once when a tone starts. The
// bell has no pitch and no length; the pauses keep every duration.
#pragma once

#include "seam/backends.h"

namespace platform {

class BellSpeaker final : public Speaker {
public:
    explicit BellSpeaker(Terminal& terminal) : terminal_(terminal) {}
    // 18 Hz or less does nothing; a tone already sounding does not ring again.
    void start(uint16_t hertz) override {
        if (hertz <= 18 || sounding_) return;
        sounding_ = true;
        terminal_.bell();
    }
    void stop() override { sounding_ = false; }

private:
    Terminal& terminal_;
    bool sounding_ = false;
};

}  // namespace platform
