/*
 * Worker threads draw chunk numbers from a shared counter and scan them, while one thread collects
 * the results through Wait. The chunk waited for limits how far the workers run ahead, and each
 * chunk's done flag hands its result over.
 */
#include "browser/chunked_scan.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "platform/processors.h"

namespace browser {

int ScanThreads(std::int64_t bytes, std::size_t chunkBytes) {
  if (bytes < 4 * static_cast<std::int64_t>(chunkBytes)) return 1;
  return std::min(platform::UsableProcessors(), 8);
}

ChunkedScan::ChunkedScan(std::size_t chunks, int threads, ScanFunction scan)
    : chunks_(chunks), ahead_(2 * static_cast<std::size_t>(std::max(threads, 0))), scan_(std::move(scan)),
      states_(std::make_unique<ChunkState[]>(chunks)) {
  try {
    for (int t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than planned still finish the work.
  }
}

ChunkedScan::~ChunkedScan() {
  // Set before needed_ changes, so that a woken worker sees it; the new value of needed_ is what
  // ends the wait.
  stop_.store(true);
  needed_.store(chunks_);
  needed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool ChunkedScan::Wait(std::size_t chunk) {
  // The chunk waited for is always one the threads may take.
  if (chunk > needed_.load()) {
    needed_.store(chunk);
    needed_.notify_all();
  }
  ChunkState& state = states_[chunk];
  // Pairs with the release store in Work, making the chunk's result and outOfMemory visible here.
  state.done.wait(false, std::memory_order_acquire);
  return !state.outOfMemory;
}

void ChunkedScan::Work() {
  std::unique_ptr<ScanBuffer> buffer;
  for (;;) {
    const std::size_t chunk = next_.fetch_add(1);
    if (chunk >= chunks_) return;
    // With 4 threads and chunk 3 waited for, chunks up to 10 may start and 11 sleeps.
    for (std::size_t n = needed_.load(); chunk >= n + ahead_ && !stop_.load(); n = needed_.load()) needed_.wait(n);
    ChunkState& state = states_[chunk];
    if (!stop_.load()) {
      try {
        if (!buffer) buffer = std::make_unique_for_overwrite<ScanBuffer>();
        scan_(chunk, *buffer, *this);
      } catch (const std::bad_alloc&) {
        state.outOfMemory = true;
      }
    }
    // Set even for a failed or skipped chunk, or Wait would block forever.
    state.done.store(true, std::memory_order_release);
    state.done.notify_one();
  }
}

}  // namespace browser
