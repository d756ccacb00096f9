#pragma once

#include "pc/Host.h"

namespace page_test {

// The page's host wrapped for the browser test (PageTestHost.h): each frame
// presented goes to the page's onFrameRecord as a frame record
// (tools/FrameRecord.h), so that the test can draw what the canvas shows with
// the native picture function, and smiapp_now_ms() gives the virtual time in
// milliseconds. One a page. WebAssembly only.
pc::Host& TestPageHost(pc::Host& page);

}  // namespace page_test
