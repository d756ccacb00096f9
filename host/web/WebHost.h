#pragma once

#include <memory>
#include <string_view>

#include "host/loop/LiveLoop.h"
#include "pc/KeyboardLine.h"

namespace web {

// Runs the emulated PC in a web page (host/web/index.html), compiled to
// WebAssembly. The program blocks; the live loop gives the browser its turns
// through Asyncify and paces virtual time to performance.now(). Frames that
// look new go to the page's canvas, the speaker to WebAudio, the page's keys
// to the PC.
//
// The page's side, on the module object: onPicture(rgba, first, end),
// onScreenText(text), onCursorRow(row), onTone(hz, atMs), onBell(atMs), onEnd(status, report)
// with times on the performance.now() clock, and onReport(name, bytes) (see
// PageDisk.h); it calls smiapp_keydown for each key (smiapp_is_ctrl_c first,
// KeyQuestion.cpp) and wakeProgram() after the keys it gave.
class WebHost final : public loop::LiveLoop {
public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The run is over: the page shows how it ended. The report is what DOS
    // would have printed (code page 437, CR LF), empty after a normal end.
    void End(int status, std::string_view report);

    // A key from the page, taken between two of the program's turns; false
    // when the key is not the program's and the browser should have it.
    bool TakeKey(const pc::KeyEvent& event);

private:
    class PagePort;
    explicit WebHost(std::unique_ptr<PagePort> port);

    std::unique_ptr<PagePort> port_;
};

}  // namespace web
