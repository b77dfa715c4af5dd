// SIGINT and SIGTERM as close requests: the handler only notes the signal;
// the driver's loop sees it between ticks and ends the game as closing the
// window does (Room End and Game End events, shut-down, exit status 0).
// Invariant: the handler touches nothing but one sig_atomic_t, and it is
// installed for one signal only (SA_RESETHAND), so a second Ctrl-C while a
// shut-down hangs ends the process the default way.
#pragma once

// Installs the handler for SIGINT and SIGTERM.
void CloseSignals_Install();
// The signal that asked to close (SIGINT or SIGTERM), or 0 for none.
int CloseSignals_Pending();
// Forgets a noted signal (a new run in the same process, tests).
void CloseSignals_Clear();
