/*
 * Frames reach the page before the test, while the service time is stored before the page's turn
 * begins.
 */
#include "tools/PageTestHost.h"

namespace page_test {

pc::Ticks PageTestHost::Present(const pc::Frame& frame) {
    const pc::Ticks next = page_.Present(frame);
    toTheTest_(frame);
    return next;
}

pc::Ticks PageTestHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    serviced_ = now;
    return page_.Service(keyboard, now);
}

}  // namespace page_test
