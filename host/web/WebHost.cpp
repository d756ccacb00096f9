#include "host/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/pixels/PictureChange.h"
#include "host/web/BrowserKeys.h"
#include "host/web/BrowserWait.h"
#include "host/web/ScreenText.h"

namespace web {

namespace {

// How often the page is looked at while the program computes or busy-waits.
// While it is blocked in a key read the host sleeps until the picture can
// change or a key wakes it, but at most this long.
constexpr pc::Ticks kBusyInterval = pc::Milliseconds(2);
constexpr pc::Ticks kLongestIdle = pc::Milliseconds(250);

// The page's keys reach the one host that runs.
WebHost* thePageHost = nullptr;

// Waits in the browser; the page may cut the wait short when a key comes.
EM_ASYNC_JS(void, web_wait, (double ms), {
    await new Promise((resolve) => {
        const timer = setTimeout(wake, ms);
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

EM_JS(void, web_tone, (int hz, double atMs), {
    if (Module.onTone) Module.onTone(hz, atMs);
});

EM_JS(void, web_bell, (double atMs), {
    if (Module.onBell) Module.onBell(atMs);
});

EM_JS(void, web_end, (int status, const std::uint8_t* report, int length), {
    if (Module.onEnd) Module.onEnd(status, HEAPU8.slice(report, report + length));
});

// performance.now(), on the pacer's clock.
pc::WallTime PageClock() {
    return pc::WallTime(std::chrono::duration_cast<pc::WallClock::duration>(Milliseconds(emscripten_get_now())));
}

double PageMs(pc::WallTime time) { return Milliseconds(time.time_since_epoch()).count(); }

}  // namespace

WebHost::WebHost() : lastTurn_(PageClock()) {
    if (thePageHost) throw std::logic_error("a page runs one program at a time");
    thePageHost = this;
}

WebHost::~WebHost() { thePageHost = nullptr; }

void WebHost::Present(const pc::Frame& frame) {
    OfferText(frame);
    if (drewAny_ && !pc::LooksDifferent(frame, drawn_, pc::CursorBlink::Drawn)) return;
    pixels::DrawFrame(frame, next_);
    // The whole picture the first time: the canvas starts out empty.
    const pixels::LineSpan lines =
        drewAny_ ? pixels::ChangedLines(shown_, next_) : pixels::LineSpan{0, pixels::Picture::kHeight};
    drawn_ = frame;
    drewAny_ = true;
    std::swap(shown_, next_);
    web_picture(shown_.Bytes(), pixels::Picture::kWidth, lines.first, lines.end);
}

// The page's reader has the screen's text whenever its characters change.
void WebHost::OfferText(const pc::Frame& frame) {
    const ScreenCharacters characters = CharactersOf(frame);
    if (offeredText_ == characters) return;
    offeredText_ = characters;
    web_screen_text(ScreenTextUtf8(characters).c_str());
}

void WebHost::SetTone(int hz, pc::Ticks at) {
    // When `at` falls due on the page's clock: the program runs a little ahead.
    const pc::WallTime wall = PageClock();
    web_tone(hz, PageMs(wall + pacer_.Ahead(at, wall)));
}

void WebHost::Bell() { web_bell(emscripten_get_now()); }

pc::Ticks WebHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    const pc::WallTime wall = PageClock();
    if (auto wait = BrowserWait(pacer_.Ahead(now, wall), wall - lastTurn_)) {
        web_wait(wait->count());
        lastTurn_ = PageClock();
    }
    for (const pc::KeyEvent& event : pending_) keyboard.Deliver(event);
    pending_.clear();
    return keyboard.ProgramWaitsForKey() ? NextChange(now) : now + kBusyInterval;
}

// A program blocked in a key read changes nothing, so the picture changes next
// where something blinks. The host is served just before that frame, so that
// it sleeps until the frame is due instead of drawing it early.
pc::Ticks WebHost::NextChange(pc::Ticks now) const {
    pc::Ticks next = now + kLongestIdle;
    if (drewAny_)
        if (const auto blink = pc::NextBlinkChange(drawn_, drawn_.number, pc::CursorBlink::Drawn))
            next = std::min(next, drawn_.time + pc::Ticks(*blink - drawn_.number) * pc::kTicksPerFrame - 1);
    return next;
}

void WebHost::End(int status, std::string_view report) {
    ended_ = true;
    web_end(status, reinterpret_cast<const std::uint8_t*>(report.data()), int(report.size()));
}

bool WebHost::TakeKey(const pc::KeyEvent& event) {
    if (ended_) return false;
    pending_.push_back(event);
    return true;
}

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
