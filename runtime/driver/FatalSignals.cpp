// The fault signals' handler: the game's crash report, then the fault's own end.
#include "runtime/driver/FatalSignals.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <iterator>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/support/MainThread.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kFatalSignalCount = std::size(kFatalSignals);
// Long enough for a report under the sanitizers on a loaded machine; a report
// this slow is stuck.
constexpr unsigned kReportSeconds = 20;
// The report runs the game's handler (file and date built-ins, its scripts):
// room for them under the sanitizers, whose frames are large.
constexpr size_t kSignalStackBytes = size_t(1) << 20;
// The real-time signal by which a faulting thread asks the main thread for
// the report (above the C library's own).
constexpr int kReportRequestOffset = 7;
constexpr long kWaitStepNanoseconds = 10'000'000;

struct sigaction g_previous[kFatalSignalCount];
// The signal whose report runs or ran; 0 before any. Claimed by one thread.
std::atomic<int> g_reported{0};
std::atomic<bool> g_reportDone{false};
// The main thread's id, the thread the game's code runs on.
pid_t g_mainThread = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler's flags are used in signal handlers");

int ReportRequestSignal() { return SIGRTMIN + kReportRequestOffset; }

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
    const int signal = g_reported.load();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal);
}

// On the main thread: the game's report of the claimed fault, cut off when
// it does not end.
void RunReport() {
    struct sigaction timeout {};
    timeout.sa_handler = OnReportTimeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
    alarm(kReportSeconds);
    ZVReportFatalFault(Describe(g_reported.load()));
    alarm(0);
    g_reportDone.store(true);
}

// The main thread, asked by a faulting thread: the report, then the game
// goes on until that thread ends the program.
void OnReportRequest(int, siginfo_t*, void*) {
    const int savedErrno = errno;
    if (IsMainThread() && g_reported.load() != 0 && !g_reportDone.load()) RunReport();
    errno = savedErrno;
}

// Another thread: the main thread makes the report while this one waits
// (no longer than the report may take).
void ReportFromTheMainThread() {
    if (g_mainThread == 0 || syscall(SYS_tgkill, getpid(), g_mainThread, ReportRequestSignal()) != 0) return;
    const timespec step{0, kWaitStepNanoseconds};
    const long steps = long(kReportSeconds + 1) * (1'000'000'000 / kWaitStepNanoseconds);
    for (long i = 0; i < steps && !g_reportDone.load(); ++i) nanosleep(&step, nullptr);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    PutBackPrevious();
    int none = 0;
    if (g_reported.compare_exchange_strong(none, signal)) {
        if (IsMainThread())
            RunReport();
        else
            ReportFromTheMainThread();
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
    g_mainThread = pid_t(syscall(SYS_gettid));
    MakeSignalStack();
    struct sigaction request {};
    request.sa_sigaction = OnReportRequest;
    sigemptyset(&request.sa_mask);
    request.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigaction(ReportRequestSignal(), &request, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // Not deferred: a fault inside the report reaches the handler found before.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &action, &g_previous[i]);
}
