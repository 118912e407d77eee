#include "signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t s_quitPending = 0;
// SDL's handlers, called from ours: they post the quit event for SDL's loop.
void (*s_sdlHandler[2])(int) = {nullptr, nullptr};

int Slot(int sig) { return sig == SIGINT ? 0 : 1; }

void OnQuitSignal(int sig);

void Install(int sig) {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// Only async-signal-safe work here. When the first request has not been read
// yet, the program is stuck outside its loop: the default action ends it.
void OnQuitSignal(int sig) {
    if (s_quitPending) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    s_quitPending = 1;
    s_sdlHandler[Slot(sig)](sig);
    Install(sig);  // SDL's handler puts itself back
}

}  // namespace

namespace win32 {

void InstallQuitSignals() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)) continue;
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN || current.sa_handler == OnQuitSignal)
            continue;
        s_sdlHandler[Slot(sig)] = current.sa_handler;
        Install(sig);
    }
}

void QuitSignalTaken() { s_quitPending = 0; }

}  // namespace win32
