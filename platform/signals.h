#pragma once

#include <array>
#include <csignal>

// The programs' signal handlers, per process as the dispositions themselves are. Each pair
// puts back what it found: the handlers belong to the time a driver holds the terminal or
// the pipe, not to the rest of the process (a test binary, a program after its terminal).
namespace platform {

// Handlers for SIGINT, SIGTERM and SIGHUP that only set interruptSignal and interruptNumber,
// so the program can end the orderly way with its files closed and the status 128 + the
// signal; SIGPIPE is ignored, so that a closed pipe is a failed write. One of the three that
// the process was started ignoring (nohup, a background job) stays ignored. Installed once
// however often asked for, until the same number of restores.
void installInterruptHandlers();
// Puts back the handlers that the first installInterruptHandlers found.
void restoreInterruptHandlers();

// The signals whose default action ends the program at once, with no chance to close its
// files: a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS), abort (SIGABRT, where an
// uncaught exception ends), Ctrl-\ (SIGQUIT) and a limit reached (SIGXCPU, SIGXFSZ).
inline constexpr std::array<int, 10> kFatalSignals = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,  SIGTRAP,
                                                      SIGSYS,  SIGABRT, SIGQUIT, SIGXCPU, SIGXFSZ};

// While installed, a signal of the fatal set first calls giveBack, which gives the terminal
// back, and then ends the program by the signal's default action (status 128 + the signal),
// as it would have without us. A signal the process was started ignoring stays ignored.
void installFatalHandlers(void (*giveBack)());
// Puts back the handlers that installFatalHandlers found.
void restoreFatalHandlers();

}  // namespace platform
