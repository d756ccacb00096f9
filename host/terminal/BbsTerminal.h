#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/terminal/FrameRenderer.h"

// BBS terminals (CTerm and its kind): code page 437 bytes one a cell, the 16
// ANSI colours with a palette that can be set, and no alternate screen.
namespace terminal {

// Whether a terminal type names one: syncterm, ansi-bbs, pcansi, cterm or
// ansi, in any case.
bool NamesBbsTerminal(std::string_view term);

// The modes the program draws in there: bright backgrounds (iCE colours),
// auto wrap off so that the last cell cannot scroll, and on CTerm doorway
// mode, which shows the glyphs of control codes and sends extended keys as
// scan codes. And what gives them back on the way out, the screen cleared
// (no alternate screen keeps the one from before).
std::string BbsModesOn(bool doorway);
std::string BbsModesOff(bool doorway);

// A renderer that draws in code page 437 bytes and the 16 colours.
FrameRenderer MakeBbsRenderer(bool doorway);

}  // namespace terminal
