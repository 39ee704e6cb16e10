#pragma once
// DOS memory blocks in 16-byte paragraphs, with a capacity that tests can set small.
#include <cstdint>

namespace platform {

void* DosAllocate(std::uint32_t paragraphs);   // nullptr when it does not fit
void DosFree(void* block);
std::uint32_t LargestFreeBlockBytes();         // what the next allocation may take
// Whether a block of that many paragraphs would be given now, without taking it or waiting for
// the threads that take blocks.
bool DosBlockWouldFit(std::uint32_t paragraphs);

// Total capacity in bytes; the default is practically unlimited.
void SetMemoryCapacity(std::uint64_t bytes);
void ResetMemoryCapacity();
std::uint64_t MemoryInUse();

}  // namespace platform
