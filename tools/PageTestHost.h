#pragma once

#include <cstdint>
#include <vector>

#include "pc/Host.h"

// The host of the browser test's own build of the web page: the page's host,
// and what the test reads besides the page. Every frame presented goes on to
// the page's onFrameRecord as a frame record (tools/FrameRecord.h), so that
// the test can draw what the canvas shows with the native picture function,
// and smiapp_now_ms() gives the virtual time in milliseconds. The page that
// is shipped has none of it.
namespace page_test {

class PageTestHost final : public pc::Host {
public:
    explicit PageTestHost(pc::Host& page) : page_(page) {}

    void Present(const pc::Frame& frame) override;
    void SetTone(int hz, pc::Ticks at) override { page_.SetTone(hz, at); }
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;
    void Bell() override { page_.Bell(); }

private:
    pc::Host& page_;
    std::vector<std::uint8_t> record_;
};

}  // namespace page_test
