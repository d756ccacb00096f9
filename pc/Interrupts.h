#pragma once

namespace pc {

// CLI and STI. While interrupts are off, keys and Ctrl-Break wait for them to
// come back on.
void DisableInterrupts();
void EnableInterrupts();

}  // namespace pc
