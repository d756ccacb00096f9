/*
 * Replaces the kept span from the time alone, leaving quietUntil_ to the caller.
 */
#include "pc/StatusRegister.h"

namespace pc {

void StatusRegister::Find(Ticks now) noexcept { span_ = StatusSpanAt(now); }

}  // namespace pc
