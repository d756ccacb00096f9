#include "host/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/pixels/FrameRecord.h"
#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "host/web/BrowserKeys.h"

namespace web {

namespace {

using namespace std::chrono_literals;

// Browsers hold a timer that is set from a timer's callback for at least 4 ms,
// so a shorter wait would oversleep: the program runs on until it is this far
// ahead. However far behind the clock it is, the tab gets a turn every 16 ms,
// to draw, take keys and stay responsive.
constexpr common::LoopTiming kTiming{.shortestSleep = 4ms, .longestRun = 16ms};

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
EM_JS(void, web_picture, (const std::uint8_t* rgba, int width, int first, int end, const std::uint8_t* record,
                          int recordBytes), {
    if (Module.onPicture)
        Module.onPicture(HEAPU8.subarray(rgba, rgba + end * width * 4), first, end,
                         HEAPU8.subarray(record, record + recordBytes));
});

EM_JS(void, web_tone, (int hz, double atMs), {
    if (Module.onTone) Module.onTone(hz, atMs);
});

EM_JS(void, web_bell, (double atMs), {
    if (Module.onBell) Module.onBell(atMs);
});

EM_JS(void, web_end, (int status, const std::uint8_t* report, int length), {
    if (Module.onEnd) Module.onEnd(status, HEAPU8.slice(report, report + length));
});

using Milliseconds = std::chrono::duration<double, std::milli>;

// performance.now(), on the loop's clock.
common::WallTime PageClock() {
    return common::WallTime(
        std::chrono::duration_cast<common::WallClock::duration>(Milliseconds(emscripten_get_now())));
}

double PageMs(common::WallTime time) { return Milliseconds(time.time_since_epoch()).count(); }

}  // namespace

// The page as the live loop's platform: its clock, its timers, the keys it
// hands over between turns, its canvas and its WebAudio.
class WebHost::PagePort final : public common::LivePort {
public:
    common::WallTime Now() override { return PageClock(); }

    void Wait(std::optional<common::WallTime> until) override {
        web_wait(until ? std::max(0.0, Milliseconds(*until - PageClock()).count()) : -1);
    }

    Input TakeInput() override {
        Input input;
        input.keys.swap(pending_);
        return input;
    }

    void Draw(const pc::Frame& frame) override;
    // The page draws the cursor's blink, and the text's.
    std::optional<std::uint64_t> NextBlinkOfItsOwn(const pc::Frame& frame) const override {
        return pixels::NextBlinkChange(frame);
    }

    void SetSpeaker(int hz, common::WallTime at) override { web_tone(hz, PageMs(at)); }
    void RingBell(common::WallTime at) override { web_bell(PageMs(at)); }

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
    std::vector<pc::KeyEvent> pending_;
    bool ended_ = false;

    pc::Frame drawn_;
    bool drewAny_ = false;
    pixels::Picture shown_, next_;
    std::vector<std::uint8_t> record_;
};

WebHost::WebHost() : WebHost(std::make_unique<PagePort>()) {}

WebHost::WebHost(std::unique_ptr<PagePort> port) : LiveLoop(*port, kTiming), port_(std::move(port)) {
    if (thePageHost) throw std::logic_error("a page runs one program at a time");
    thePageHost = this;
}

WebHost::~WebHost() { thePageHost = nullptr; }

void WebHost::PagePort::Draw(const pc::Frame& frame) {
    if (drewAny_ && pixels::SamePicture(frame, drawn_)) return;
    pixels::DrawFrame(frame, next_);
    // The whole picture the first time: the canvas starts out empty.
    const pixels::LineSpan lines =
        drewAny_ ? pixels::ChangedLines(shown_, next_) : pixels::LineSpan{0, pixels::Picture::kHeight};
    drawn_ = frame;
    drewAny_ = true;
    std::swap(shown_, next_);
    pixels::EncodeFrame(frame, record_);
    web_picture(shown_.Bytes(), pixels::Picture::kWidth, lines.first, lines.end, record_.data(), int(record_.size()));
}

void WebHost::End(int status, std::string_view report) { port_->End(status, report); }

bool WebHost::TakeKey(const pc::KeyEvent& event) { return port_->TakeKey(event); }

}  // namespace web

// The page's calls. They run between two of the program's turns and must never
// wait themselves: Asyncify unwinds one call stack at a time.
extern "C" {

EMSCRIPTEN_KEEPALIVE int smiapp_keydown(const char* key, const char* code, int shift, int ctrl, int alt,
                                        int meta, int altGraph) {
    if (!web::thePageHost) return 0;
    const auto event = web::KeyDownEvent({key, code, shift != 0, ctrl != 0, alt != 0, meta != 0, altGraph != 0});
    return event && web::thePageHost->TakeKey(*event);
}

EMSCRIPTEN_KEEPALIVE double smiapp_now_ms() {
    return web::thePageHost ? pc::ToMilliseconds(web::thePageHost->Now()) : -1;
}

}
