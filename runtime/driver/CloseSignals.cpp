// The close-request signal handler.
#include "runtime/driver/CloseSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_pendingSignal = 0;

void NoteSignal(int signal) { g_pendingSignal = signal; }

void InstallFor(int signal) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; only the loop's sleeps end early.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void CloseSignals_Install() {
    InstallFor(SIGINT);
    InstallFor(SIGTERM);
}

int CloseSignals_Pending() { return g_pendingSignal; }

void CloseSignals_Clear() { g_pendingSignal = 0; }
