/*
 * Counts the processors in the calling thread's affinity mask, falling back to the hardware count
 * and finally to 1.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

namespace platform {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace platform
