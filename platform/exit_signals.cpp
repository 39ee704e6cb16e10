#include "platform/exit_signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/io_result.h"

namespace platform {
namespace {

volatile sig_atomic_t caughtSignal = 0;
bool installed = false;

constexpr int MaxEmergency = 4;
EmergencyCleanup emergency[MaxEmergency] = {};
int emergencyCount = 0;

// The fixed ones; the real-time signals SIGRTMIN to SIGRTMAX are added where they are installed.
constexpr int FixedSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGPIPE, SIGABRT, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,
                                SIGSTKFLT};

template <typename Visit>
void ForEachExitSignal(Visit visit) {
  for (int signal : FixedSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

[[noreturn]] void EndBy(int signal) {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void OnStuck(int) {
  for (int i = 0; i < emergencyCount; ++i) emergency[i]();
  EndBy(caughtSignal);
}

void OnSignal(int signal) {
  if (caughtSignal != 0) return;  // already on the way out
  caughtSignal = signal;
  // The ordinary cleanup draws and allocates; should the signal have come in the middle of
  // either, it waits on a lock that is never released. The alarm then ends the program anyway.
  struct sigaction stuck = {};
  stuck.sa_handler = OnStuck;
  sigemptyset(&stuck.sa_mask);
  stuck.sa_flags = SA_NODEFER;
  sigaction(SIGALRM, &stuck, nullptr);
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  alarm(1);
  RunShutdownHook();
  alarm(0);
  EndBy(signal);
}

}  // namespace

void CatchExitSignals() {
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No second exit signal interrupts the cleanup; the alarm that ends a stuck one must get through.
  ForEachExitSignal([&](int signal) {
    if (signal != SIGALRM) sigaddset(&action.sa_mask, signal);
  });
  action.sa_flags = SA_RESTART | SA_NODEFER;
  ForEachExitSignal([&](int signal) {
    struct sigaction old = {};
    // A program started with nohup keeps running when the terminal goes.
    if (signal == SIGHUP && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(signal, &action, nullptr);
  });
  signal(SIGXFSZ, SIG_IGN);
}

void HoldExitSignals(HeldSignals& held) {
  sigset_t all;
  sigemptyset(&all);
  ForEachExitSignal([&](int signal) { sigaddset(&all, signal); });
  sigprocmask(SIG_BLOCK, &all, &held.previous);
}

void ReleaseExitSignals(const HeldSignals& held) { sigprocmask(SIG_SETMASK, &held.previous, nullptr); }

void AddEmergencyCleanup(EmergencyCleanup cleanup) {
  for (int i = 0; i < emergencyCount; ++i)
    if (emergency[i] == cleanup) return;
  if (emergencyCount < MaxEmergency) emergency[emergencyCount++] = cleanup;
}

}  // namespace platform
