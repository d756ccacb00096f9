/*
 * Encodes each frame the wrapping host presents into bytes for JavaScript, and answers time
 * queries from that same host.
 */
#include "tools/PageTestPage.h"

#include <emscripten.h>

#include <memory>
#include <vector>

#include "tools/FrameRecord.h"
#include "tools/PageTestHost.h"

namespace page_test {

namespace {

std::unique_ptr<PageTestHost> theTestHost;

// The handler gets a view into WebAssembly memory, not a copy, so it must copy whatever it keeps:
// the next frame reuses the buffer.
EM_JS(void, web_frame_record, (const std::uint8_t* record, int length), {
    if (Module.onFrameRecord) Module.onFrameRecord(HEAPU8.subarray(record, record + length));
});

void SendToTheTest(const pc::Frame& frame) {
    static std::vector<std::uint8_t> record;
    frame_record::EncodeFrame(frame, record);
    web_frame_record(record.data(), int(record.size()));
}

}  // namespace

// Calling this again destroys the previous wrapper, so references returned earlier become invalid.
pc::Host& TestPageHost(pc::Host& page) {
    theTestHost = std::make_unique<PageTestHost>(page, SendToTheTest);
    return *theTestHost;
}

}  // namespace page_test

// Where the program's virtual time stood when the page last had a turn; -1
// before the first.
extern "C" EMSCRIPTEN_KEEPALIVE double smiapp_now_ms() {
    const pc::Ticks serviced = page_test::theTestHost ? page_test::theTestHost->LastService() : -1;
    return serviced < 0 ? -1 : pc::ToMilliseconds(serviced);
}
