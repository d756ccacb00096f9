/*
 * Both services act on whichever machine CurrentMachine returns at the call.
 */
#include "pc/Bios.h"

#include "pc/Machine.h"

namespace pc {

void VideoSetMode(std::uint8_t mode) { CurrentMachine().SetVideoMode(mode); }

void VideoSetCursorShape(std::uint16_t shape) { CurrentMachine().Cursor().shape = shape; }

}  // namespace pc
