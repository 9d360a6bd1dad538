// A speaker that makes no sound: plain mode, and wherever no speaker is found.
#pragma once

#include "seam/backends.h"

namespace platform {

class SilentSpeaker final : public Speaker {
public:
    void start(uint16_t) override {}
    void stop() override {}
};

}  // namespace platform
