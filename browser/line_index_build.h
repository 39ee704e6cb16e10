#pragma once
// Building a file's line index: in order, or for a large file in chunks scanned on several
// threads and joined in order. The index is the same either way.
#include <cstddef>

#include "browser/line_index.h"
#include "platform/dos_files.h"

namespace browser {

// How BuildLineIndex shares out its scan: a large file is cut into chunks of chunkBytes that up
// to `threads` threads scan at once, joined in order; with one thread the file is scanned in
// order.
struct LineScanPlan {
  int threads = 1;
  std::size_t chunkBytes = std::size_t{8} << 20;
  std::size_t readBytes = std::size_t{256} << 10;  // each thread's reads, at most that
};
LineScanPlan DefaultLineScanPlan(std::int64_t fileBytes);

// False when memory ran out (told on the console, the index freed); a read error is reported as
// the file's reads report it.
bool BuildLineIndex(LineIndex& index, platform::DosFile& file);
bool BuildLineIndex(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan);

// What bringing a finished index up to date with its file found: the file is as long as the
// bytes the index covers (Unchanged), longer (Grown: the new lines are recorded), shorter
// (Shrank: the index no longer fits it and is to be built anew), or memory ran out while the new
// lines were recorded (NoMemory: the index holds the lines recorded up to then). The top line
// stays where it was.
enum class FileGrowth { Unchanged, Grown, Shrank, NoMemory };
// Only the bytes from the last line on are read: the lines before it are kept as they are.
FileGrowth AppendNewLines(LineIndex& index, platform::DosFile& file);

}  // namespace browser
