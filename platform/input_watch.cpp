#include "platform/input_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace platform {
namespace {

// The thread only polls: it never reads the input, which stays the terminal library's.
struct InputWatch {
  std::thread* thread = nullptr;  // not a static thread object: one left joinable at exit would abort
  int wakeRead = -1, wakeWrite = -1;
  std::atomic<bool> mayBeWaiting{true};
  std::atomic<bool> stop{false};
  std::atomic<bool> watching{false};  // the thread runs and will report input
};

InputWatch watch;

void Wake() {
  const char byte = 1;
  ssize_t ignored = write(watch.wakeWrite, &byte, 1);
  (void)ignored;
}

void DrainWake() {
  char bytes[64];
  while (read(watch.wakeRead, bytes, sizeof bytes) > 0) {
  }
}

void Watch(int fd) {
  while (!watch.stop.load()) {
    pollfd fds[2] = {{watch.wakeRead, POLLIN, 0}, {fd, POLLIN, 0}};
    // While input may be waiting there is nothing to learn: wait for NothingWaiting or the stop.
    const nfds_t count = watch.mayBeWaiting.load() ? 1 : 2;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) DrainWake();
    if (count == 2 && fds[1].revents != 0) {
      watch.mayBeWaiting.store(true);
      // A closed or broken input would wake the poll at once for ever; the flag stays set and
      // every question goes to the input itself, as without a watch.
      if ((fds[1].revents & POLLIN) == 0) break;
    }
  }
  watch.watching.store(false);
  watch.mayBeWaiting.store(true);
}

}  // namespace

void StartInputWatch(int fd) {
  StopInputWatch();
  int fds[2];
  watch.mayBeWaiting.store(true);
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no watch: every question is asked of the input
  watch.wakeRead = fds[0];
  watch.wakeWrite = fds[1];
  watch.stop.store(false);
  watch.watching.store(true);
  // Signals stay with the program's own thread, whose handlers restore the terminal.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    watch.thread = new std::thread(Watch, fd);
  } catch (...) {
    watch.thread = nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!watch.thread) {
    watch.watching.store(false);
    StopInputWatch();
  }
}

void StopInputWatch() {
  if (watch.thread) {
    watch.stop.store(true);
    Wake();
    watch.thread->join();
    delete watch.thread;
    watch.thread = nullptr;
  }
  if (watch.wakeRead >= 0) close(watch.wakeRead);
  if (watch.wakeWrite >= 0) close(watch.wakeWrite);
  watch.wakeRead = watch.wakeWrite = -1;
  watch.mayBeWaiting.store(true);
}

bool InputMayBeWaiting() { return watch.mayBeWaiting.load(std::memory_order_acquire); }

void NothingWaiting() {
  if (!watch.watching.load()) return;
  watch.mayBeWaiting.store(false);
  Wake();
  // The thread may have ended meanwhile; nobody would set the flag again.
  if (!watch.watching.load()) watch.mayBeWaiting.store(true);
}

}  // namespace platform
