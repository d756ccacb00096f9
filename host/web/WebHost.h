#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/pixels/Picture.h"
#include "host/web/ScreenText.h"
#include "pc/Host.h"
#include "pc/Pacer.h"

namespace web {

// Runs the emulated PC in a web page (host/web/index.html), compiled to
// WebAssembly. The program blocks; Service gives the browser its turns through
// Asyncify and paces virtual time to performance.now(). Frames that look new
// go to the page's canvas, the speaker to WebAudio, the page's keys to the PC.
//
// The page's side, on the module object: onPicture(rgba, first, end),
// onScreenText(text), onTone(hz, atMs), onBell(atMs), onEnd(status, report)
// with times on the performance.now() clock, and onReport(name, bytes) (see
// PageDisk.h); it calls smiapp_keydown for each key and wakeProgram() after
// the keys it gave.
class WebHost final : public pc::Host {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    void Present(const pc::Frame& frame) override;
    void SetTone(int hz, pc::Ticks at) override;
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;
    void Bell() override;

    // The run is over: the page shows how it ended. The report is what DOS
    // would have printed (code page 437, CR LF), empty after a normal end.
    void End(int status, std::string_view report);

    // A key from the page, taken between two of the program's turns; false
    // when the key is not the program's and the browser should have it.
    bool TakeKey(const pc::KeyEvent& event);

private:
    pc::Ticks NextChange(pc::Ticks now) const;
    void OfferText(const pc::Frame& frame);

    pc::Pacer pacer_;
    pc::WallTime lastTurn_;
    std::vector<pc::KeyEvent> pending_;
    bool ended_ = false;

    pc::Frame drawn_;
    bool drewAny_ = false;
    pixels::Picture shown_, next_;
    std::optional<ScreenCharacters> offeredText_;
};

}  // namespace web
