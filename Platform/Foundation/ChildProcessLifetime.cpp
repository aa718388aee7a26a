#include "ChildProcessLifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace Platform {

void endWithThisProcess(QProcess& process)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            ::_exit(127);
        // The parent may have ended before the request was in place.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace Platform
