#pragma once

namespace posix {

// The process, made first by every native main and kept for the whole run:
// it owns every signal disposition, so that each host keeps the same promises.
//
// - A fatal signal runs the undo registry (FatalSignalUndo.h), then ends the
//   process as the signal would have, so the shell sees the status it expects.
// - A hang-up, terminate or quit ends the input, and an interrupt is a break:
//   each reaches the host as an event, through one self-pipe. Terminate and
//   quit are asked of the process from outside: once the run has ended its
//   own way (the report written, where every answer was in), the process ends
//   by that signal. A hang-up ends as the input's end does.
// - A stop (SIGTSTP, SIGTTIN, SIGTTOU) first runs the host's stop hook (the
//   terminal given back); going on again, or a resize, is an event.
// - A broken output and a file-size limit come back as errors (EPIPE, EFBIG).
//
// Every handler runs on a stack of its own, so a stack overflow is undone too.
// A signal ignored on the way in (nohup, a background job) stays ignored,
// but for a hang-up, which is the terminal's end.
class Process {
public:
    struct Events {
        int interrupts = 0;       // SIGINT, as often as it came
        bool inputEnded = false;  // SIGHUP, SIGTERM, SIGQUIT
        bool resized = false;     // SIGWINCH
        bool resumed = false;     // SIGCONT, or a stop that was not carried out
    };

    Process();   // one per process; throws std::runtime_error when it cannot be set up
    ~Process();  // every disposition as it was
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Readable once an event came; TakeEvents empties it. -1 without a Process.
    static int WakeDescriptor();
    // What came since the last look. Safe from any thread.
    static Events TakeEvents();
    // A break or the input's end is waiting to be taken: a long write gives up
    // for it. Async-signal-safe.
    static bool BreakOrEndWaiting();
    // Run by a stop before the process stops. Async-signal-safe; nullptr for none.
    static void SetStopHook(void (*giveBack)() noexcept);

    // The status to end with: `status`, unless a terminate or quit asked for
    // the run's end, in which case that signal ends the process here.
    int EndWith(int status);
};

}  // namespace posix
