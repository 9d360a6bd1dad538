// The tone generators with their devices faked at the boundary, and the choice
// among them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/speaker/bell_speaker.h"
#include "platform/speaker/console_speaker.h"
#include "platform/speaker/evdev_speaker.h"
#include "platform/speaker/speaker_choice.h"
#include "tests/support/silent_terminal.h"

namespace {

using CallLog = std::vector<std::string>;

// Consoles by path: each opens on its own descriptor; `refusing` ones answer
// the tone ioctl with that error.
class FakeConsoles final : public platform::ConsoleToneCalls {
public:
    // A path in `missing` fails with its negated errno and uses up no descriptor. The others get
    // numbers from 10 upwards, and the path is kept under its number so that later log lines can
    // name the console instead of the descriptor.
    int open_console(const char* path) override {
        log.push_back(std::string("open ") + path);
        if (const auto error = missing.find(path); error != missing.end()) return -error->second;
        descriptors[next_fd] = path;
        return next_fd++;
    }
    // The request is logged before the answer is looked up, so a refused tone still shows in the
    // log.
    int sound(int fd, unsigned long divisor) override {
        log.push_back("KIOCSOUND " + descriptors[fd] + " " + std::to_string(divisor));
        const auto error = refusing.find(descriptors[fd]);
        return error != refusing.end() ? -error->second : 0;
    }
    void close_console(int fd) override { log.push_back("close " + descriptors[fd]); }

    CallLog log;
    // Both map a path to a positive errno, negated when returned. A path in neither map opens and
    // sounds normally.
    std::map<std::string, int> missing, refusing;

private:
    std::map<int, std::string> descriptors;
    int next_fd = 10;
};

class FakeEventDevice final : public platform::EvdevToneCalls {
public:
    int open_device(const char* path) override {
        log.push_back(std::string("open ") + path);
        return open_error != 0 ? -open_error : 20;
    }
    // Only type, code and value are logged, the three parts that SOUND_EVENT and the number after
    // it spell out.
    int write_event(int, const input_event& event) override {
        log.push_back("event " + std::to_string(event.type) + " " + std::to_string(event.code) + " " +
                      std::to_string(event.value));
        return 0;
    }
    void close_device(int) override { log.push_back("close"); }

    CallLog log;
    // A positive errno to fail with; at 0 the device opens.
    int open_error = 0;
};

// A terminal that counts its bells.
class BellCountingTerminal final : public fakes::SilentTerminal {
public:
    void bell() override { ++bells; }
    int bells = 0;
};

// The log line of a tone event up to its value: a test appends the frequency, as in SOUND_EVENT +
// "35", or "0" for silence.
const std::string SOUND_EVENT = "event " + std::to_string(EV_SND) + " " + std::to_string(SND_TONE) + " ";

// The quotient of the PC timer's clock, about 1193180 Hz, is cut and not rounded: 1193180 / 2000 =
// 596.59 gives 596. 19 Hz gives 62798, which still fits 16 bits; 18 Hz would need 66287, which
// does not, so it gives 0, the divisor that means silence.
TEST(ToneDivisor, IsTheTimerClockOverTheFrequencyAndNothingAt18HzOrLess) {
    const struct {
        uint16_t hertz, divisor;
    } cases[] = {{0, 0}, {1, 0}, {18, 0}, {19, 62798}, {35, 34090}, {500, 2386}, {2000, 596}, {65535, 18}};
    for (const auto& c : cases) EXPECT_EQ(platform::tone_divisor(c.hertz), c.divisor) << c.hertz << " Hz";
}

TEST(ConsoleSpeaker, SoundsTheDivisorSilencesWithZeroAndSilencesWhenItGoes) {
    FakeConsoles consoles;
    auto speaker = platform::ConsoleSpeaker::open(consoles, "/dev/tty0");
    ASSERT_NE(speaker, nullptr);
    speaker->start(500);
    speaker->start(18);
    speaker->stop();
    speaker->start(2000);
    speaker.reset();
    // The first zero comes from open(), which tries the ioctl before it hands out a speaker.
    // start(18) and stop() leave a single zero between them, and the last zero must come before
    // the close, while the descriptor is still valid.
    EXPECT_EQ(consoles.log, (CallLog{"open /dev/tty0", "KIOCSOUND /dev/tty0 0", "KIOCSOUND /dev/tty0 2386",
                                     "KIOCSOUND /dev/tty0 0", "KIOCSOUND /dev/tty0 596", "KIOCSOUND /dev/tty0 0",
                                     "close /dev/tty0"}));
}

// The two failures differ in what has to be undone. A console that does not open leaves nothing to
// close, whereas one that opens and then refuses the trial zero must be closed again before open()
// returns null.
TEST(ConsoleSpeaker, AConsoleThatRefusesTheToneIsNotUsed) {
    FakeConsoles consoles;
    consoles.missing["/dev/tty"] = ENXIO;
    consoles.refusing["/dev/tty0"] = ENOTTY;
    EXPECT_EQ(platform::ConsoleSpeaker::open(consoles, "/dev/tty"), nullptr);
    EXPECT_EQ(platform::ConsoleSpeaker::open(consoles, "/dev/tty0"), nullptr);
    EXPECT_EQ(consoles.log, (CallLog{"open /dev/tty", "open /dev/tty0", "KIOCSOUND /dev/tty0 0", "close /dev/tty0"}));
}

// An event carries the frequency itself, not a divisor, but the lower limit is the same: 35 Hz
// goes out as 35 and 18 Hz as 0. Opening writes no trial event, so the first entry after the open
// is the tone.
TEST(EvdevSpeaker, WritesToneEventsAndSilencesWhenItGoes) {
    FakeEventDevice device;
    auto speaker = platform::EvdevSpeaker::open(device, platform::PC_SPEAKER_EVENT_PATH);
    ASSERT_NE(speaker, nullptr);
    speaker->start(35);
    speaker->start(18);
    speaker->stop();
    speaker.reset();
    EXPECT_EQ(device.log, (CallLog{std::string("open ") + platform::PC_SPEAKER_EVENT_PATH, SOUND_EVENT + "35",
                                   SOUND_EVENT + "0", SOUND_EVENT + "0", "close"}));
}

// The bell rings on the change from silence to a tone, so a new pitch during a tone adds no ring.
// A start at 18 Hz counts as silence: it does not ring, and the start at 35 Hz after it does.
TEST(BellSpeaker, RingsOnceWhenAToneStarts) {
    BellCountingTerminal terminal;
    platform::BellSpeaker speaker(terminal);
    speaker.start(500);
    speaker.start(2000);  // still sounding
    EXPECT_EQ(terminal.bells, 1);
    speaker.stop();
    speaker.start(18);
    EXPECT_EQ(terminal.bells, 1);
    speaker.start(35);
    EXPECT_EQ(terminal.bells, 2);
}

// Each interactive row takes away one more choice. In the last, /dev/tty refuses the tone,
// /dev/tty0 does not open and the event device fails with ENOENT, which leaves the bell.
TEST(SpeakerChoice, ConsoleFirstThenThePcSpeakerDeviceThenTheBellAndSilenceInPlainMode) {
    const struct {
        const char* machine;
        bool interactive;
        std::map<std::string, int> missing, refusing;
        int evdev_error;
        std::string sounds_on;  // what a 500 Hz tone reaches
    } cases[] = {
        {"plain lines", false, {}, {}, 0, "nothing"},
        {"on a virtual console", true, {}, {}, 0, "KIOCSOUND /dev/tty 2386"},
        {"on a pty, root", true, {}, {{"/dev/tty", ENOTTY}}, 0, "KIOCSOUND /dev/tty0 2386"},
        {"on a pty, pcspkr device", true, {}, {{"/dev/tty", ENOTTY}, {"/dev/tty0", EPERM}}, 0, "evdev"},
        {"on a pty, nothing", true, {{"/dev/tty0", EACCES}}, {{"/dev/tty", ENOTTY}}, ENOENT, "bell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        FakeConsoles consoles;
        consoles.missing = c.missing;
        consoles.refusing = c.refusing;
        FakeEventDevice device;
        device.open_error = c.evdev_error;
        BellCountingTerminal terminal;
        auto speaker = platform::open_speaker(terminal, c.interactive, consoles, device);
        // Choosing a speaker leaves its own opens and trial tones in the logs. They are dropped
        // here so that what remains comes from start(500) alone.
        consoles.log.clear();
        device.log.clear();

        speaker->start(500);
        std::string reached = "nothing";
        // The last entry names both the console and the divisor, so a row also proves which of the
        // two consoles was chosen.
        if (!consoles.log.empty()) reached = consoles.log.back();
        if (!device.log.empty()) reached = "evdev";
        if (terminal.bells > 0) reached = "bell";
        EXPECT_EQ(reached, c.sounds_on);
        // Plain mode opens no device at all.
        if (!c.interactive) {
            EXPECT_TRUE(consoles.log.empty() && device.log.empty());
        }
    }
}

// stop_tone_now() takes no speaker, so it has to find the chosen one by itself, and must forget it
// once that speaker is destroyed.
TEST(SpeakerChoice, TheEmergencyStopSilencesTheChosenSpeakerWhileItLives) {
    FakeConsoles consoles;
    FakeEventDevice device;
    BellCountingTerminal terminal;
    auto speaker = platform::open_speaker(terminal, true, consoles, device);
    speaker->start(500);
    consoles.log.clear();
    platform::stop_tone_now();
    EXPECT_EQ(consoles.log, CallLog{"KIOCSOUND /dev/tty 0"});

    speaker.reset();  // silences and closes
    // The emergency stop does not replace the silencing on destruction: the speaker sends its own
    // zero again before it closes.
    EXPECT_EQ(consoles.log, (CallLog{"KIOCSOUND /dev/tty 0", "KIOCSOUND /dev/tty 0", "close /dev/tty"}));
    // With the speaker gone its descriptor is closed, so this call must add no fourth entry.
    platform::stop_tone_now();
    EXPECT_EQ(consoles.log.size(), 3u);
}

}  // namespace
