#pragma once
// Learns of waiting input on a descriptor from a thread of its own, so that asking whether a key
// may be waiting reads a flag instead of making a system call (a long search asks before every
// window it reads).
namespace platform {

// Starts watching fd (the terminal's input); a watch already running is stopped first. Until
// the first NothingWaiting, input counts as possibly waiting.
void StartInputWatch(int fd);
void StopInputWatch();

// False only when no input has arrived since the last NothingWaiting. True does not promise a
// key: the caller looks and, finding none, calls NothingWaiting.
bool InputMayBeWaiting();
// The caller found nothing to read: the watch waits for the next input.
void NothingWaiting();

}  // namespace platform
