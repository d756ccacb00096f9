#pragma once

namespace window {

// Whether GL draws on the CPU here (Mesa's llvmpipe, as under Xvfb or in a
// virtual machine), where it costs several times what SDL's own software
// renderer does. Asked in a child process of its own, before this process
// opens the display: a GL driver once loaded stays loaded (Mesa's pulls in
// LLVM, some 45 MB), and its threads (one a core for llvmpipe) live as long
// as the display is open. False when the child could not tell.
bool GlDrawsOnTheCpu();

}  // namespace window
