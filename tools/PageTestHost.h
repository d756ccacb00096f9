#pragma once

#include <cstdint>
#include <functional>

#include "pc/Host.h"

// The host of the browser test's own build of the web page: the page's host,
// and what the test reads besides the page. Every call goes on to the page's
// host and every answer comes back from it, so that the test page runs the
// protocol the shipped page runs; each frame presented goes on to the test
// too, and the virtual time of the last service call is kept for it. The page
// that is shipped has none of it (PageTestPage.h hands it to the test).
namespace page_test {

class PageTestHost final : public pc::Host {
public:
    using FrameSink = std::function<void(const pc::Frame&)>;

    PageTestHost(pc::Host& page, FrameSink toTheTest) : page_(page), toTheTest_(std::move(toTheTest)) {}

    pc::Ticks Present(const pc::Frame& frame) override;
    void SetTone(int hz, pc::Ticks at) override { page_.SetTone(hz, at); }
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;
    void Bell() override { page_.Bell(); }

    // Where virtual time stood at the last service call; -1 before the first.
    pc::Ticks LastService() const { return serviced_; }

private:
    pc::Host& page_;
    FrameSink toTheTest_;
    pc::Ticks serviced_ = -1;
};

}  // namespace page_test
