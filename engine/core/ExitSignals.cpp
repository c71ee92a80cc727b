#include "engine/core/ExitSignals.h"

#include <csignal>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "engine/core/Prefs.h"

namespace bv {

void ExitSignals::install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    // a signal handler may not touch SQLite; a thread that waits for the signal may
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        Prefs::closeForExit();
        _exit(128 + sig);
    }).detach();
}

} // namespace bv
