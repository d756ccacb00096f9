#include "host/posix/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/posix/FatalSignalUndo.h"

namespace posix {

namespace {

// What the handlers reach: one process, one set of them.
std::atomic<int> gInterrupts{0}, gInputEnded{0}, gResized{0}, gResumed{0};
std::atomic<int> gEndingSignal{0};  // the terminate or quit that asked for the end
std::atomic<void (*)() noexcept> gStopHook{nullptr};
int gWake[2] = {-1, -1};
bool gMade = false;

static_assert(std::atomic<int>::is_always_lock_free, "a handler may only touch lock-free atomics");

// Deep enough for the undo registry's writes (a sanitizer's frames included),
// whatever the program's stack did.
constexpr std::size_t kHandlerStack = 256 * 1024;

void Wake() {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(gWake[1], &byte, 1);
    errno = saved;
}

constexpr int kEventSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGWINCH, SIGCONT};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Every other signal whose default action ends the process, and which can be caught.
std::vector<int> FatalSignals() {
    std::vector<int> signals = {SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
                                SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGPOLL
    signals.push_back(SIGPOLL);
#endif
#ifdef SIGEMT
    signals.push_back(SIGEMT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// What a handler holds off while it runs, besides its own signal.
enum class Hold { Nothing, Stops, Everything };

void Install(int signal, void (*handler)(int), Hold hold = Hold::Nothing) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (hold == Hold::Everything)
        sigfillset(&action.sa_mask);
    else
        sigemptyset(&action.sa_mask);
    if (hold == Hold::Stops)
        for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    action.sa_flags = SA_RESTART | SA_ONSTACK;
    ::sigaction(signal, &action, nullptr);
}

struct sigaction gPrevious[NSIG];
std::vector<int> gTaken;
stack_t gPreviousStack{};
void* gStack = nullptr;

void Take(int signal, void (*handler)(int), Hold hold = Hold::Nothing) {
    ::sigaction(signal, nullptr, &gPrevious[signal]);
    Install(signal, handler, hold);
    gTaken.push_back(signal);
}

bool IgnoredOnTheWayIn(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void OnEvent(int signal) {
    switch (signal) {
        case SIGINT: gInterrupts.fetch_add(1); break;
        case SIGTERM:
        case SIGQUIT:
            gEndingSignal.store(signal);
            gInputEnded.store(1);
            break;
        case SIGHUP: gInputEnded.store(1); break;
        case SIGWINCH: gResized.store(1); break;
        case SIGCONT: gResumed.store(1); break;
        default: break;
    }
    Wake();
}

// The signal does here and now what it does by default, even from its own
// handler, where it is held. Async-signal-safe.
void RaiseByDefault(int signal) {
    Install(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void OnFatalSignal(int signal) {
    RunFatalSignalUndo();
    Install(signal, SIG_DFL);
    ::raise(signal);
}

// The stop is the signal's own, so that the shell says which it was.
void OnStop(int signal) {
    const int saved = errno;
    if (void (*giveBack)() noexcept = gStopHook.load()) giveBack();
    RaiseByDefault(signal);
    // Running again: continued, or never stopped (an orphaned process group
    // ignores the stop). Either way what the hook gave back is to be taken again.
    Install(signal, OnStop, Hold::Stops);
    gResumed.store(1);
    Wake();
    errno = saved;
}

}  // namespace

Process::Process() {
    if (gMade) throw std::logic_error("one Process per process");
    if (::pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    gMade = true;
    gStack = std::malloc(kHandlerStack);
    if (gStack) {
        const stack_t stack{.ss_sp = gStack, .ss_flags = 0, .ss_size = kHandlerStack};
        ::sigaltstack(&stack, &gPreviousStack);
    }
    for (int signal : kIgnoredSignals) Take(signal, SIG_IGN);
    for (int signal : kEventSignals)
        if (signal == SIGHUP || !IgnoredOnTheWayIn(signal)) Take(signal, OnEvent);
    for (int signal : FatalSignals())
        if (!IgnoredOnTheWayIn(signal)) Take(signal, OnFatalSignal, Hold::Everything);
    Take(SIGTSTP, OnStop, Hold::Stops);
    for (int signal : {SIGTTIN, SIGTTOU})
        if (!IgnoredOnTheWayIn(signal)) Take(signal, OnStop, Hold::Stops);
}

Process::~Process() {
    for (int signal : gTaken) ::sigaction(signal, &gPrevious[signal], nullptr);
    gTaken.clear();
    if (gStack) {
        ::sigaltstack(&gPreviousStack, nullptr);
        std::free(gStack);
        gStack = nullptr;
    }
    ::close(gWake[0]);
    ::close(gWake[1]);
    gWake[0] = gWake[1] = -1;
    gStopHook.store(nullptr);
    gInterrupts = gInputEnded = gResized = gResumed = gEndingSignal = 0;
    gMade = false;
}

int Process::WakeDescriptor() { return gWake[0]; }

Process::Events Process::TakeEvents() {
    // Asked on every look at the input: nothing to take costs no call.
    if (!gInterrupts.load() && !gInputEnded.load() && !gResized.load() && !gResumed.load()) return {};
    char drain[64];
    while (gWake[0] >= 0 && ::read(gWake[0], drain, sizeof drain) > 0) {
    }
    Events events;
    events.interrupts = gInterrupts.exchange(0);
    events.inputEnded = gInputEnded.exchange(0) != 0;
    events.resized = gResized.exchange(0) != 0;
    events.resumed = gResumed.exchange(0) != 0;
    return events;
}

bool Process::BreakOrEndWaiting() { return gInterrupts.load() != 0 || gInputEnded.load() != 0; }

void Process::SetStopHook(void (*giveBack)() noexcept) { gStopHook.store(giveBack); }

int Process::EndWith(int status) {
    if (const int signal = gEndingSignal.load()) {
        RaiseByDefault(signal);
    }
    return status;
}

}  // namespace posix
