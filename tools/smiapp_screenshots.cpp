// Runs the program once on a headless machine with a typed script, and writes
// pictures of its screens as PNGs, drawn as a window would draw them.
//
//   smiapp_screenshots <directory>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ProgramSequence.h"
#include "app/ProgramState.h"
#include "content/CreditsText.h"
#include "host/headless/HeadlessHost.h"
#include "host/pixels/Picture.h"
#include "pc/Machine.h"
#include "pc/ProgramHalt.h"
#include "tools/PngFile.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPageReadingMs = 4000;  // long enough for every fade in
constexpr double kTypingMs = 90;         // between two keys of an answer

// The questionnaire's answers as an applicant types them. An empty text is
// Enter alone, which takes a number field's value as it stands; yes/no
// questions take their letters without Enter. The form screen is taken while
// the answer kTypingShot is half typed.
struct Answer {
    const char* typed;
    bool enter = true;
};
const Answer kAnswers[] = {
    {"Night Owl BBS"}, {"555-0142"}, {"Hoot"}, {""}, {"Robin Vale"}, {"555-0177"}, {"Portland/OR/USA"},
    {"USR Courier HST"}, {""}, {"486DX2-66"}, {"None"}, {"Maximus 2.02"}, {""}, {""}, {"3 years"},
    {"FidoNet"}, {"2"}, {"22:00-06:00"},
    {"FrontDoor 2.11"}, {"Squish"}, {"V.32bis/HST"}, {"y", false},
    {"A network with care"}, {""}, {""}, {"Files and echoes"}, {""}, {""}, {"A sysop's time"}, {""}, {""},
    {"yYnNyYnnyNY", false},
};
constexpr int kTypingShot = 7;  // the modem

// Keys at virtual times, as a reader and a typist press them.
class Script {
public:
    // Each key `gapMs` after the one before; returns when the first comes.
    pc::Ticks Type(const std::string& text, double gapMs) {
        const pc::Ticks first = Ticks(at_ + gapMs);
        for (char c : text) Press(pc::CharacterKey(std::uint8_t(c)), gapMs);
        return first;
    }
    void Press(pc::KeyValue key, double gapMs) {
        at_ += gapMs;
        events_.push_back({Ticks(at_), {key, false}});
    }
    void Pause(double ms) { at_ += ms; }
    const std::vector<headless::ScriptEvent>& Events() const { return events_; }

private:
    static pc::Ticks Ticks(double ms) { return pc::Ticks(ms * double(pc::kTicksPerMillisecond)); }

    std::vector<headless::ScriptEvent> events_;
    double at_ = 0;
};

struct Shot {
    std::string file;
    std::function<const pc::Frame*(const std::vector<pc::Frame>&)> pick;
};

// The last frame shown before the key at `key`, with the cursor blinked on.
std::function<const pc::Frame*(const std::vector<pc::Frame>&)> BeforeKey(pc::Ticks key) {
    return [key](const std::vector<pc::Frame>& frames) -> const pc::Frame* {
        const pc::Frame* chosen = nullptr;
        for (const pc::Frame& frame : frames)
            if (frame.time < key && frame.number / pc::kCursorBlinkFrames % 2 == 0) chosen = &frame;
        return chosen;
    };
}

bool ShowsCredits(const pc::Frame& frame) { return frame.text[4 * 160] == std::uint8_t(CreditsText[4][0]); }

// The credits `frames` frames after their text appeared, the bands still brightening.
std::function<const pc::Frame*(const std::vector<pc::Frame>&)> IntoCredits(std::size_t frames) {
    return [frames](const std::vector<pc::Frame>& all) -> const pc::Frame* {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (ShowsCredits(all[i])) return i + frames < all.size() ? &all[i + frames] : nullptr;
        return nullptr;
    };
}

std::vector<Shot> WriteScript(Script& script) {
    std::vector<Shot> shots;
    shots.push_back({"logo.png", BeforeKey(script.Type("1", kPageReadingMs))});
    shots.push_back({"about.png", BeforeKey(script.Type("2", kPageReadingMs))});
    for (int page = 0; page < 4; ++page) script.Type(" ", kPageReadingMs);  // the rules
    script.Pause(kPageReadingMs);
    int answer = 0;
    for (const Answer& a : kAnswers) {
        const std::string text = a.typed;
        if (answer++ == kTypingShot) {
            const std::size_t half = text.size() / 2;
            script.Type(text.substr(0, half), kTypingMs);
            script.Pause(1000);
            shots.push_back({"form.png", BeforeKey(script.Type(text.substr(half), kTypingMs))});
        } else {
            script.Type(text, kTypingMs);
        }
        if (a.enter) script.Press(pc::key::Enter, kTypingMs);
    }
    shots.push_back({"instructions.png", BeforeKey(script.Type(" ", kPageReadingMs))});
    script.Type("x", kPageReadingMs);  // the credits run until a key
    shots.push_back({"credits.png", IntoCredits(45)});
    return shots;
}

void TakeScreenshots(const fs::path& directory) {
    Script script;
    const std::vector<Shot> shots = WriteScript(script);
    headless::HeadlessHost host(script.Events());
    {
        pc::Machine machine(host, host.Disk());  // the report stays in memory
        pc::MachineScope scope(machine);
        machine.Advance(0);
        ResetProgramState();
        try {
            RunProgram();
        } catch (const pc::ProgramHalt& halt) {
            throw std::runtime_error("the run halted with status " + std::to_string(halt.ExitStatus()) + ": " +
                                     halt.Report());
        }
    }
    fs::create_directories(directory);
    pixels::Picture picture;
    for (const Shot& shot : shots) {
        const pc::Frame* frame = shot.pick(host.Frames());
        if (!frame) throw std::runtime_error("the run never showed the screen for " + shot.file);
        pixels::DrawFrame(*frame, picture);
        WritePng(picture, (directory / shot.file).string());
        std::printf("%s: frame %llu at %.0f ms\n", (directory / shot.file).string().c_str(),
                    static_cast<unsigned long long>(frame->number), pc::ToMilliseconds(frame->time));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: smiapp_screenshots <directory>\n");
        return 2;
    }
    try {
        TakeScreenshots(fs::absolute(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "smiapp_screenshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
