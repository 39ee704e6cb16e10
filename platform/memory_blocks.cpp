/*
 * Hands out zeroed heap blocks while charging their size against a settable capacity. A map from
 * address to size lets DosFree return the exact charge and recognise foreign pointers. Changes to
 * the map and the count are made under one lock.
 */
#include "platform/memory_blocks.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {
constexpr std::uint64_t Unlimited = std::numeric_limits<std::uint64_t>::max() / 2;
// Written under the lock; read without it by DosBlockWouldFit.
std::atomic<std::uint64_t> capacity = Unlimited;
std::atomic<std::uint64_t> inUse = 0;
// Blocks are taken on any thread (set element names during conversions that run at once).
std::mutex blocksLock;
std::unordered_map<void*, std::uint64_t>& Blocks() {
  static std::unordered_map<void*, std::uint64_t> blocks;
  return blocks;
}

std::uint64_t BlockBytes(std::uint32_t paragraphs) {
  // Widened before multiplying: 10000000h paragraphs would wrap to 0 in 32 bits. A request for
  // none is charged as one paragraph.
  const std::uint64_t bytes = static_cast<std::uint64_t>(paragraphs) * 16;
  return bytes == 0 ? 16 : bytes;
}

bool Fits(std::uint64_t bytes) {
  const std::uint64_t used = inUse.load();
  const std::uint64_t limit = capacity.load();
  // The first test guards the subtraction, as the capacity may have been set below what is in use;
  // comparing with the remainder avoids a sum that could overflow.
  return used <= limit && bytes <= limit - used;
}
}  // namespace

void* DosAllocate(std::uint32_t paragraphs) {
  const std::uint64_t bytes = BlockBytes(paragraphs);
  // Held from the check to the charge, so two threads can't both take the last room.
  const std::lock_guard<std::mutex> hold(blocksLock);
  if (!Fits(bytes)) return nullptr;
  void* p = std::calloc(1, bytes);
  if (!p) return nullptr;
  Blocks()[p] = bytes;
  inUse += bytes;
  return p;
}

bool DosBlockWouldFit(std::uint32_t paragraphs) { return Fits(BlockBytes(paragraphs)); }

void DosFree(void* block) {
  if (!block) return;
  const std::lock_guard<std::mutex> hold(blocksLock);
  auto it = Blocks().find(block);
  if (it == Blocks().end()) return;  // not ours: leave it alone rather than corrupt the heap
  inUse -= it->second;
  Blocks().erase(it);
  std::free(block);
}

std::uint32_t LargestFreeBlockBytes() {
  const std::lock_guard<std::mutex> hold(blocksLock);
  std::uint64_t free = inUse >= capacity ? 0 : capacity - inUse;
  // The largest multiple of 16 that fits the 32-bit result, FFFFFFF0h.
  constexpr std::uint64_t cap = std::numeric_limits<std::uint32_t>::max() & ~std::uint64_t{15};
  return static_cast<std::uint32_t>(free > cap ? cap : free);
}

void SetMemoryCapacity(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> hold(blocksLock);
  capacity = bytes;
}
void ResetMemoryCapacity() { SetMemoryCapacity(Unlimited); }
std::uint64_t MemoryInUse() {
  const std::lock_guard<std::mutex> hold(blocksLock);
  return inUse;
}

}  // namespace platform
