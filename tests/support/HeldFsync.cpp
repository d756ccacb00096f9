// Loaded into the program by tests only (LD_PRELOAD): a disk that takes its
// time to flush. The first fsync of the run makes the file that
// SMIAPP_TEST_HELD_FSYNC names, so the test knows the report is being
// written, and then waits three seconds before it flushes; every later one
// flushes at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<bool> gHeldOnce{false};

int RealFsync(int descriptor) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real ? real(descriptor) : 0;
}

// Three seconds, however often a signal's handler cuts the sleep short.
void Hold() {
    timespec left{3, 0};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

extern "C" int fsync(int descriptor) {
    const char* mark = std::getenv("SMIAPP_TEST_HELD_FSYNC");
    if (mark && *mark && !gHeldOnce.exchange(true)) {
        const int saved = errno;
        const int made = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
        Hold();
        errno = saved;
    }
    return RealFsync(descriptor);
}
