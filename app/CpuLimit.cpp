/*
 * Arranges for SIGXCPU to arrive ahead of the hard CPU limit's SIGKILL. A call that fails is
 * passed over silently, and the program runs on under the limit it had.
 */
#include "app/CpuLimit.h"

#include <sys/resource.h>

#include <csignal>
#include <ctime>

void WarnBeforeTheCpuLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0) return;
    // A soft limit already below the hard one gives its own warning.
    if (limit.rlim_cur != limit.rlim_max || limit.rlim_max == RLIM_INFINITY || limit.rlim_max == 0) return;
    if (limit.rlim_max > 1) {
        // A limit of 10 seconds warns at 9.
        limit.rlim_cur = limit.rlim_max - 1;
        ::setrlimit(RLIMIT_CPU, &limit);
        return;
    }
    // A soft limit of 0 would not be a lower one: the timer warns instead.
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timer_t timer{};
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return;
    itimerspec when{};
    when.it_value.tv_nsec = 750'000'000;
    ::timer_settime(timer, 0, &when, nullptr);
}
