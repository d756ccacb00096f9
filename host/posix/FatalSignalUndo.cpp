/*
 * Keeps a fixed static table of actions to run when a fatal signal ends the process: a function, a
 * function with a context, or a path to unlink. Registering claims a free slot, fills it and only
 * then arms it, and returns its index for forgetting it later. The handler's side runs the armed
 * slots by rising order number and frees each.
 */
#include "host/posix/FatalSignalUndo.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace posix {

namespace {

constexpr int kSteps = 8;
constexpr std::size_t kLongestPath = 4096;

// A slot is free, being filled or emptied, or armed; a handler touches only
// armed ones, so it never sees half a step.
enum : int { kFree = 0, kBusy = 1, kArmed = 2 };

struct Step {
    volatile std::sig_atomic_t state = kFree;
    unsigned long order = 0;
    void (*undo)() noexcept = nullptr;
    void (*undoWith)(const void*) noexcept = nullptr;
    const void* context = nullptr;
    char path[kLongestPath] = {};  // a file to remove, when there is no undo function
};

Step gSteps[kSteps];
unsigned long gNextOrder = 0;

UndoStep Claim() {
    for (int i = 0; i < kSteps; ++i) {
        if (gSteps[i].state != kFree) continue;
        gSteps[i].state = kBusy;
        // Slots are reused, so age needs its own number: with slots 0 and 1 taken and 0 forgotten,
        // the next claim gets slot 0 but order 2, and runs after slot 1.
        gSteps[i].order = gNextOrder++;
        return i;
    }
    return kNoUndo;
}

void Arm(UndoStep step) {
    // Keeps the compiler from moving the slot's writes past the arming, so a handler does not meet
    // a half-filled slot.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gSteps[step].state = kArmed;
}

void Run(Step& step) {
    if (step.undo)
        step.undo();
    else if (step.undoWith)
        step.undoWith(step.context);
    else
        ::unlink(step.path);
}

}  // namespace

UndoStep UndoOnFatalSignal(void (*undo)() noexcept) {
    const UndoStep step = Claim();
    if (step == kNoUndo) return kNoUndo;
    gSteps[step].undo = undo;
    gSteps[step].undoWith = nullptr;
    Arm(step);
    return step;
}

UndoStep UndoOnFatalSignal(void (*undo)(const void* context) noexcept, const void* context) {
    const UndoStep step = Claim();
    if (step == kNoUndo) return kNoUndo;
    gSteps[step].undo = nullptr;
    gSteps[step].undoWith = undo;
    gSteps[step].context = context;
    Arm(step);
    return step;
}

UndoStep RemoveOnFatalSignal(const char* path) {
    const std::size_t length = std::strlen(path);
    // The terminator needs room too: 4095 characters fit, 4096 do not.
    if (length >= kLongestPath) return kNoUndo;
    const UndoStep step = Claim();
    if (step == kNoUndo) return kNoUndo;
    gSteps[step].undo = nullptr;
    gSteps[step].undoWith = nullptr;
    std::memcpy(gSteps[step].path, path, length + 1);
    Arm(step);
    return step;
}

void ForgetUndo(UndoStep step) noexcept {
    // kNoUndo, being -1, ends here, so callers need not check.
    if (step < 0 || step >= kSteps) return;
    gSteps[step].state = kBusy;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gSteps[step].state = kFree;
}

void RunFatalSignalUndo() noexcept {
    for (;;) {
        Step* first = nullptr;
        for (Step& step : gSteps)
            if (step.state == kArmed && (!first || step.order < first->order)) first = &step;
        if (!first) return;
        // Left armed, it would be picked again by a signal arriving during its undo.
        first->state = kBusy;
        Run(*first);
        first->state = kFree;
    }
}

}  // namespace posix
