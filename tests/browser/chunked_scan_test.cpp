#include "browser/chunked_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>


using namespace browser;

namespace {

// Every chunk is scanned once whatever the threads, and its result is the taker's when Wait
// gives it back.
TEST(ChunkedScan, EveryChunkIsScannedOnceAndTakenInOrder) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t Chunks = 200;
    std::vector<int> scans(Chunks, 0);
    std::vector<std::size_t> results(Chunks, 0);
    ChunkedScan scan(Chunks, threads, [&](std::size_t chunk, ScanBuffer& buffer, const ChunkedScan&) {
      buffer.bytes[ScanBuffer::Size - 1] = 1;  // each thread's buffer is whole
      ++scans[chunk];
      results[chunk] = chunk * 3;
    });
    ASSERT_TRUE(scan.Running());
    for (std::size_t chunk = 0; chunk < Chunks; ++chunk) {
      ASSERT_TRUE(scan.Wait(chunk));
      EXPECT_EQ(results[chunk], chunk * 3);
      EXPECT_EQ(scans[chunk], 1);
    }
  }
}

// The threads never run further ahead of the chunk waited for than twice their number, so that
// the results waiting to be taken stay bounded; going away with chunks left neither hangs nor
// scans them.
TEST(ChunkedScan, ScansAheadBoundedAndStopsWhenItGoes) {
  constexpr int Threads = 2;
  constexpr std::size_t Chunks = 1000;
  std::atomic<std::size_t> highest{0};
  std::atomic<std::size_t> scanned{0};
  {
    ChunkedScan scan(Chunks, Threads, [&](std::size_t chunk, ScanBuffer&, const ChunkedScan&) {
      std::size_t seen = highest.load();
      while (chunk > seen && !highest.compare_exchange_weak(seen, chunk)) {
      }
      ++scanned;
    });
    ASSERT_TRUE(scan.Wait(10));
    // Give the threads time to run as far ahead as they may.
    for (int spin = 0; spin < 1000 && highest.load() < 10 + 2 * Threads - 1; ++spin) std::this_thread::yield();
    EXPECT_LE(highest.load(), 10 + 2 * Threads - 1);
  }
  EXPECT_LE(scanned.load(), 10 + 2 * Threads);
}

// A long scan learns that the helper is going away and may stop early.
TEST(ChunkedScan, ALongScanLearnsThatTheHelperGoes) {
  std::atomic<bool> began{false}, stopped{false};
  {
    ChunkedScan scan(1, 1, [&](std::size_t, ScanBuffer&, const ChunkedScan& self) {
      began = true;
      while (!self.Stopping()) std::this_thread::yield();
      stopped = true;
    });
    while (!began.load()) std::this_thread::yield();
  }
  EXPECT_TRUE(stopped.load());
}

// A chunk whose scan runs out of memory is told to the taker; the other chunks are not affected.
TEST(ChunkedScan, AChunkThatRunsOutOfMemoryIsToldAndTheRestGoOn) {
  ChunkedScan scan(6, 2, [](std::size_t chunk, ScanBuffer&, const ChunkedScan&) {
    if (chunk == 2) throw std::bad_alloc();
  });
  for (std::size_t chunk = 0; chunk < 6; ++chunk) EXPECT_EQ(scan.Wait(chunk), chunk != 2) << chunk;
}

TEST(ChunkedScan, WithoutThreadsItIsNotRunning) {
  bool called = false;
  ChunkedScan scan(4, 0, [&](std::size_t, ScanBuffer&, const ChunkedScan&) { called = true; });
  EXPECT_FALSE(scan.Running());
  EXPECT_FALSE(called);
}

TEST(ChunkedScan, ThreadsOnlyForAFileOfSeveralChunks) {
  constexpr std::size_t Chunk = 1000;
  EXPECT_EQ(ScanThreads(0, Chunk), 1);
  EXPECT_EQ(ScanThreads(4 * Chunk - 1, Chunk), 1);
  EXPECT_GE(ScanThreads(4 * Chunk, Chunk), 1);
  EXPECT_LE(ScanThreads(4 * Chunk, Chunk), 8);
}

}  // namespace
