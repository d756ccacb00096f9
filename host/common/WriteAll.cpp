/*
 * Loops over write(2), dropping from the front of the view what each call took, until nothing is
 * left; empty input succeeds without a call.
 */
#include "host/common/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace common {

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;  // a device that takes nothing would spin forever
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

}  // namespace common
