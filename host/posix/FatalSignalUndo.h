#pragma once

namespace posix {

// What a fatal signal must undo or finish before the process dies: the
// terminal's modes, a file half written, a finished one still to be written. Whoever takes such a thing registers its undoing here,
// and forgets it once given back; a fatal signal's handler runs what is
// registered. Every call is async-signal-safe.
//
// A registration is a number, or kNoUndo when none could be made (no room
// left, or a path too long): that undoing is left to the normal ways out.
using UndoStep = int;
inline constexpr UndoStep kNoUndo = -1;

UndoStep UndoOnFatalSignal(void (*undo)() noexcept);
// The same with what it works on; `context` must stay as it is until forgotten.
UndoStep UndoOnFatalSignal(void (*undo)(const void* context) noexcept, const void* context);
UndoStep RemoveOnFatalSignal(const char* path);
void ForgetUndo(UndoStep step) noexcept;

// For a fatal signal's handler: everything registered, in the order it was,
// each once; then nothing is registered.
void RunFatalSignalUndo() noexcept;

}  // namespace posix
