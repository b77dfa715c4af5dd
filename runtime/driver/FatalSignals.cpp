// The fault signals' handler: the game's crash report, then the fault's own end.
#include "runtime/driver/FatalSignals.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include "runtime/core/code/ExceptionHandling.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kFatalSignalCount = std::size(kFatalSignals);
// Long enough for a report under the sanitizers on a loaded machine; a report
// this slow is stuck.
constexpr unsigned kReportSeconds = 20;
// The report runs the game's handler (file and date built-ins, its scripts):
// room for them under the sanitizers, whose frames are large.
constexpr size_t kSignalStackBytes = size_t(1) << 20;

struct sigaction g_previous[kFatalSignalCount];
// The signal whose report runs or ran; 0 before any.
volatile std::sig_atomic_t g_reported = 0;

// What the report says happened (its message; the report adds where).
const char* Describe(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "Fatal signal SIGSEGV: an invalid memory access";
        case SIGBUS:
            return "Fatal signal SIGBUS: a bus error";
        case SIGILL:
            return "Fatal signal SIGILL: an illegal instruction";
        case SIGFPE:
            return "Fatal signal SIGFPE: an arithmetic fault";
        case SIGABRT:
            return "Fatal signal SIGABRT: the program aborted";
        default:
            return "Fatal signal";
    }
}

void PutBackPrevious() {
    for (size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
}

// The report has not ended in time: the program ends by the fault's signal
// the system's way.
void OnReportTimeout(int) {
    const int signal = g_reported;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    PutBackPrevious();
    if (g_reported == 0) {
        g_reported = signal;
        struct sigaction timeout {};
        timeout.sa_handler = OnReportTimeout;
        sigemptyset(&timeout.sa_mask);
        sigaction(SIGALRM, &timeout, nullptr);
        alarm(kReportSeconds);
        ZVReportFatalFault(Describe(signal));
        alarm(0);
    }
    errno = savedErrno;
    // A signal that was sent does not come again by itself; a fault does, at
    // the instruction it returns to.
    if (!info || info->si_code <= 0) std::raise(signal);
}

// The main thread's own signal stack, with a page below it that faults.
void MakeSignalStack() {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, kSignalStackBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = kSignalStackBytes;
    if (sigaltstack(&stack, nullptr) != 0) munmap(memory, kSignalStackBytes + page);
}

}  // namespace

void FatalSignals_Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    MakeSignalStack();
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // Not deferred: a fault inside the report reaches the handler found before.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &action, &g_previous[i]);
}
