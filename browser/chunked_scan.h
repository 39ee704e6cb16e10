#pragma once
// A large file's scan cut into chunks that several threads scan ahead of one thread, which takes
// the chunks' results in order. The line index build and the forward search share it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace browser {

// Each thread's reads. Page aligned: the system copies into a misaligned buffer several times
// slower; a quarter of a megabyte stays within the processor's second-level cache, where the
// scan then finds what the system has just copied.
struct alignas(4096) ScanBuffer {
  static constexpr std::size_t Size = 256 * 1024;
  std::uint8_t bytes[Size];
};

// Threads for scanning this many bytes of a file in chunks of chunkBytes: one unless there are
// several chunks, and no more than a few (beyond them the copies from the page cache set the pace).
int ScanThreads(std::int64_t bytes, std::size_t chunkBytes);

// Scans chunks 0..chunks-1 on up to `threads` threads, each thread with a buffer of its own. The
// chunks scanned ahead of the one waited for are bounded (twice the threads), and so is the
// memory their results take. Fewer threads than asked for still scan every chunk; when none can
// start, Running() is false and the caller does the work itself. The scan function fills a result
// of the caller's that only it touches until Wait gives it back; a long scan may ask the helper it
// is given whether to stop early.
class ChunkedScan {
 public:
  using ScanFunction = std::function<void(std::size_t chunk, ScanBuffer& buffer, const ChunkedScan& scan)>;

  ChunkedScan(std::size_t chunks, int threads, ScanFunction scan);
  ChunkedScan(const ChunkedScan&) = delete;
  ChunkedScan& operator=(const ChunkedScan&) = delete;
  // Chunks not yet begun are left unscanned; the threads are joined.
  ~ChunkedScan();

  bool Running() const { return !threads_.empty(); }
  // Waits until the chunk is scanned; false when memory ran out for it (its buffer or its scan).
  bool Wait(std::size_t chunk);
  // True once the helper is going away.
  bool Stopping() const { return stop_.load(); }

 private:
  struct ChunkState {
    std::atomic<bool> done{false};
    bool outOfMemory = false;
  };

  void Work();

  const std::size_t chunks_;
  const std::size_t ahead_;
  const ScanFunction scan_;
  std::unique_ptr<ChunkState[]> states_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> needed_{0};  // the chunk the taking thread waits for
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace browser
