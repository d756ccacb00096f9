#include "tools/PageTestHost.h"

#include <emscripten.h>

#include "tools/FrameRecord.h"

namespace page_test {

namespace {

pc::Ticks serviced = -1;

EM_JS(void, web_frame_record, (const std::uint8_t* record, int length), {
    if (Module.onFrameRecord) Module.onFrameRecord(HEAPU8.subarray(record, record + length));
});

}  // namespace

void PageTestHost::Present(const pc::Frame& frame) {
    page_.Present(frame);
    frame_record::EncodeFrame(frame, record_);
    web_frame_record(record_.data(), int(record_.size()));
}

pc::Ticks PageTestHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    serviced = now;
    return page_.Service(keyboard, now);
}

}  // namespace page_test

// Where the program's virtual time stood when the page last had a turn; -1
// before the first.
extern "C" EMSCRIPTEN_KEEPALIVE double smiapp_now_ms() {
    return page_test::serviced < 0 ? -1 : pc::ToMilliseconds(page_test::serviced);
}
