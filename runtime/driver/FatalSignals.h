// Faults that end the program: a bad memory access (SIGSEGV, SIGBUS), an
// illegal instruction (SIGILL), an arithmetic trap (SIGFPE) and an abort
// (SIGABRT). The game's handler of uncaught errors runs first, as for an
// uncaught script error (Tovarin's writes its crash report, which the next
// start sends); then the fault ends the program as it would have without
// this handler: the system's way (death by the signal, a core file where
// they are kept), or the address sanitizer's report in a checked build.
//
// Invariants:
// - the handler puts back the dispositions it found before it does anything
//   else, so a fault inside the report, and the fault met again when the
//   handler returns to the faulting instruction, take the way they took
//   before; a signal that was sent (kill, raise, abort) is raised again;
// - one report per process; a report that does not end (a lock held where
//   the fault struck) is cut off after kReportSeconds and the program ends by
//   the fault's signal;
// - the main thread's handler runs on a stack of its own, so that a stack
//   overflow is reported too; no collector step runs during the report;
// - the report runs on the main thread, where the game's code runs: a
//   thread that faults elsewhere asks it by a real-time signal (SIGRTMIN + 7,
//   which nothing else in the program uses) and waits for the report to end.
#pragma once

// Installs the handler for the fault signals (once per process; later calls
// do nothing). Call it on the main thread, after the sanitizers' own set-up.
void FatalSignals_Install();
