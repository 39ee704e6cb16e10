#pragma once
// The signals that end a program. Every one that can be caught and whose default ends the
// process (from outside: kill, a hang-up, a timer) runs the program's exit cleanups and
// shutdown hook first, so the terminal is restored and no scratch file stays behind; the
// program then ends by that same signal. The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS) are left to their defaults and to the sanitizers that report them.
#include <signal.h>

namespace platform {

struct HeldSignals {
  sigset_t previous;
};

// Installs the handler; calling it again changes nothing. A file size limit (SIGXFSZ) then
// gives a write error instead of ending the program.
void CatchExitSignals();

// Keeps the exit signals waiting while a file is made and recorded for removal, so that none
// can end the program between the two; Release lets them through again.
struct HeldSignals;
void HoldExitSignals(HeldSignals& held);
void ReleaseExitSignals(const HeldSignals& held);

// For a signal that arrives while the program is inside the allocator or the terminal library,
// where the ordinary cleanup could wait for ever: after a second the handler gives up on it and
// calls these, which may use only calls that are safe in a signal handler.
using EmergencyCleanup = void (*)();
void AddEmergencyCleanup(EmergencyCleanup cleanup);

}  // namespace platform
