#pragma once

#include <string_view>

namespace common {

// Writes every byte, going on after short writes and interrupted calls. False
// on a failure, with errno saying why. Async-signal-safe.
bool WriteAll(int descriptor, std::string_view bytes);

}  // namespace common
