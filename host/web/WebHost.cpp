#include "host/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/pixels/PaintedPicture.h"
#include "host/pixels/Picture.h"
#include "host/web/BrowserKeys.h"
#include "host/web/ScreenText.h"
#include "pc/Bell.h"

namespace web {

namespace {

using namespace std::chrono_literals;

// Browsers hold a timer that is set from a timer's callback for at least 4 ms,
// so a shorter wait would oversleep: the program runs on until it is this far
// ahead. However far behind the clock it is, the tab gets a turn every 16 ms,
// to draw, take keys and stay responsive.
constexpr loop::LoopTiming kTiming{.shortestSleep = 4ms, .longestRun = 16ms};

// The page's keys reach the one host that runs.
WebHost* thePageHost = nullptr;

// Waits in the browser, for `ms` or, if negative, until a key comes; the page
// cuts the wait short when a key comes.
EM_ASYNC_JS(void, web_wait, (double ms), {
    await new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(wake, ms) : null;
        function wake() {
            clearTimeout(timer);
            Module.wakeProgram = null;
            resolve();
        }
        Module.wakeProgram = wake;
    });
});

// The picture, 4 bytes a pixel, up to the end of the scan lines that changed.
EM_JS(void, web_picture, (const std::uint8_t* rgba, int width, int first, int end), {
    if (Module.onPicture) Module.onPicture(HEAPU8.subarray(rgba, rgba + end * width * 4), first, end);
});

EM_JS(void, web_screen_text, (const char* utf8), {
    if (Module.onScreenText) Module.onScreenText(UTF8ToString(utf8));
});

// The cursor's row, or -1 while the screen shows no cursor.
EM_JS(void, web_cursor_row, (int row), {
    if (Module.onCursorRow) Module.onCursorRow(row);
});

EM_JS(void, web_tone, (int hz, double atMs), {
    if (Module.onTone) Module.onTone(hz, atMs);
});

EM_JS(void, web_bell, (double atMs, int hz, int lengthMs), {
    if (Module.onBell) Module.onBell(atMs, hz, lengthMs);
});

EM_JS(void, web_end, (int status, const std::uint8_t* report, int length), {
    if (Module.onEnd) Module.onEnd(status, HEAPU8.slice(report, report + length));
});

using Milliseconds = std::chrono::duration<double, std::milli>;

// performance.now(), on the loop's clock.
loop::WallTime PageClock() {
    return loop::WallTime(
        std::chrono::duration_cast<loop::WallClock::duration>(Milliseconds(emscripten_get_now())));
}

double PageMs(loop::WallTime time) { return Milliseconds(time.time_since_epoch()).count(); }

}  // namespace

// The page as the live loop's platform: its clock, its timers, the keys it
// hands over between turns, its canvas and its WebAudio.
class WebHost::PagePort final : public loop::LivePort {
public:
    // The page draws the cursor's blink, and each scan line in its colours.
    loop::PortSight Sight() const override { return {.drawsCursorBlink = true, .scanLines = true}; }

    loop::WallTime Now() override { return PageClock(); }

    Input Wait(std::optional<loop::WallTime> until) override {
        web_wait(until ? std::max(0.0, Milliseconds(*until - PageClock()).count()) : -1);
        return TakeInput();
    }

    Input TakeInput() override {
        Input input;
        input.keys.swap(pending_);
        return input;
    }

    void Draw(const pc::Frame& frame, const loop::FrameChange& change) override;

    void SetSpeaker(int hz, loop::WallTime at) override { web_tone(hz, PageMs(at)); }
    void RingBell(loop::WallTime at) override { web_bell(PageMs(at), pc::kBellHz, pc::kBellMilliseconds); }

    void End(int status, std::string_view report) {
        ended_ = true;
        web_end(status, reinterpret_cast<const std::uint8_t*>(report.data()), int(report.size()));
    }

    bool TakeKey(const pc::KeyEvent& event) {
        if (ended_) return false;
        pending_.push_back(event);
        return true;
    }

private:
    void OfferText(const pc::Frame& frame, const pc::Frame* before);
    void TellCursorRow(const pc::Frame& frame);

    std::vector<pc::KeyEvent> pending_;
    bool ended_ = false;
    pixels::PaintedPicture picture_;  // what the canvas shows
    std::optional<int> toldCursorRow_;
};

WebHost::WebHost() : WebHost(std::make_unique<PagePort>()) {}

WebHost::WebHost(std::unique_ptr<PagePort> port) : LiveLoop(*port, kTiming), port_(std::move(port)) {
    if (thePageHost) throw std::logic_error("a page runs one program at a time");
    thePageHost = this;
}

WebHost::~WebHost() { thePageHost = nullptr; }

// The canvas gets only the scan lines that changed since the picture it has,
// and the whole picture the first time: it starts out empty. They go in one
// span from the first to the last: a browser copies the whole canvas for each
// change after it was drawn from, which costs more than the lines between.
void WebHost::PagePort::Draw(const pc::Frame& frame, const loop::FrameChange& change) {
    OfferText(frame, change.before);
    TellCursorRow(frame);
    const std::vector<pixels::LineSpan> lines = picture_.Paint(frame, change.before);
    if (lines.empty()) return;
    web_picture(picture_.Pixels().Bytes(), pixels::Picture::kWidth, lines.front().first, lines.back().end);
}

// The page's reader has the screen's text whenever its characters change.
void WebHost::PagePort::OfferText(const pc::Frame& frame, const pc::Frame* before) {
    const ScreenCharacters characters = CharactersOf(frame);
    if (before && CharactersOf(*before) == characters) return;
    web_screen_text(ScreenTextUtf8(characters).c_str());
}

// The page keeps the cursor's row in view, and takes a character typed while
// the cursor shows (only the form screens show it) for an answer.
void WebHost::PagePort::TellCursorRow(const pc::Frame& frame) {
    const int row = frame.cursorVisible ? frame.cursorRow : -1;
    if (toldCursorRow_ == row) return;
    toldCursorRow_ = row;
    web_cursor_row(row);
}

void WebHost::End(int status, std::string_view report) { port_->End(status, report); }

bool WebHost::TakeKey(const pc::KeyEvent& event) { return port_->TakeKey(event); }

}  // namespace web

// The page's calls. They run between two of the program's turns and must never
// wait themselves: Asyncify unwinds one call stack at a time.
extern "C" {

// 0 when the key stays the browser's, 1 when the program took it, 2 when it
// took it as Ctrl-Break: the page names the key that stopped a run.
EMSCRIPTEN_KEEPALIVE int smiapp_keydown(const char* key, const char* code, int shift, int ctrl, int alt,
                                        int meta, int altGraph) {
    if (!web::thePageHost) return 0;
    const auto event = web::KeyDownEvent({key, code, shift != 0, ctrl != 0, alt != 0, meta != 0, altGraph != 0});
    if (!event || !web::thePageHost->TakeKey(*event)) return 0;
    return event->isBreak ? 2 : 1;
}

}
