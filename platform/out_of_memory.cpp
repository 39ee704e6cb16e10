#include "platform/out_of_memory.h"

#include <cstdio>
#include <new>

#include "platform/io_result.h"

namespace platform {

int RunProgramEntry(const char* program, ProgramEntry entry, int argc, char** argv) {
  try {
    return entry(argc, argv);
  } catch (const std::bad_alloc&) {
    // The unwinding has given back what the entry held, so the cleanup has room to run; the
    // message comes after it, on the restored screen.
    RunShutdownHook();
    std::fprintf(stderr, "%s: out of memory\n", program);
    std::fflush(stderr);
    return 1;
  }
}

}  // namespace platform
