#include "browser/line_index_build.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "browser/chunked_scan.h"
#include "browser/line_end_scanner.h"
#include "platform/backend.h"
#include "platform/console.h"

namespace browser {

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;

bool IsLineEnd(std::uint8_t byte) { return byte == CR || byte == LF; }

// Whatever came before, an ordinary byte right after a CR or LF begins a line with nothing
// pending: a chunk that begins there is scanned as if the file began there. The first such
// place in bytes[from, to), or to; `before` is the byte before bytes[0].
std::size_t FindLineStart(const std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint8_t before) {
  for (std::size_t p = from; p < to; ++p) {
    const std::uint8_t previous = p == 0 ? before : bytes[p - 1];
    if (IsLineEnd(previous) && !IsLineEnd(bytes[p])) return p;
  }
  return to;
}

struct ChunkResult {
  LineLengths sink;
  bool endsAtEof = false;  // the file ended before a line start after the chunk
  bool outOfMemory = false;
  int ioCode = 0;
};

// Chunk [first, last) covers the lines from the first line start at or after `first` to the
// first line start at or after `last`; its lengths are those the scan of the whole file records.
void ScanChunk(const platform::DosFile& file, std::int64_t first, std::int64_t last, std::uint16_t split,
               ScanBuffer& buffer, std::size_t readBytes, ChunkResult& result) {
  LineScan scan;
  bool started = first == 0;
  std::int64_t at = first == 0 ? 0 : first - 1;  // the byte before the chunk tells whether a line starts
  std::uint8_t before = 0;
  bool haveBefore = false;
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileReadAt(file, at, buffer.bytes, readBytes, got, result.ioCode)) return;
    const std::uint8_t* bytes = buffer.bytes;
    std::size_t from = 0;
    if (!haveBefore && first > 0 && got > 0) {
      before = bytes[0];
      from = 1;
    }
    haveBefore = true;
    const std::int64_t end = at + static_cast<std::int64_t>(got);
    if (!started) {
      const std::size_t limit = static_cast<std::size_t>(std::min(end, last) - at);
      const std::size_t p = FindLineStart(bytes, from, limit, before);
      if (p < limit) {
        started = true;
        from = p;
      } else if (end >= last) {
        return;  // no line starts here: the chunk before runs through this one
      }
    }
    if (started) {
      std::size_t stop = got;
      bool reachedNext = false;
      if (end > last) {
        const std::size_t next = std::max(from, static_cast<std::size_t>(std::max<std::int64_t>(last - at, 0)));
        stop = FindLineStart(bytes, next, got, before);
        reachedNext = stop < got;
      }
      ScanBytes(result.sink, scan, split, bytes + from, stop - from);
      if (scan.failed) {
        result.outOfMemory = true;
        return;
      }
      if (reachedNext) {
        EndPendingLine(result.sink, scan);
        break;
      }
    }
    if (got < readBytes) {
      if (started) EndLastLine(result.sink, scan);
      result.endsAtEof = true;
      break;
    }
    before = bytes[got - 1];
    at = end;
  }
  result.outOfMemory = scan.failed;
}

void ReportNoMemory(LineIndex& index) {
  FreeLineIndex(index);
  platform::Bell();
  platform::ConsoleWriteLn("Not enough memory.");
}

bool BuildInOrder(LineIndex& index, platform::DosFile& file) {
  LineScan scan;
  auto buffer = std::make_unique_for_overwrite<ScanBuffer>();
  platform::FileSeek(file, 0);
  index.base = 0;
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileBlockRead(file, buffer->bytes, ScanBuffer::Size, got) || got == 0) break;
    ScanBytes(index, scan, buffer->bytes, got);
    if (scan.failed) break;
    index.base += static_cast<std::int64_t>(got);
  }
  if (!FinishLineScan(index, scan)) {
    ReportNoMemory(index);
    return false;
  }
  return true;
}

// The threads only read the file and fill their own chunk's lengths; this thread joins the
// chunks in order into the index, so the index and its memory blocks are touched by it alone.
bool BuildInChunks(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan, std::int64_t size) {
  const auto chunkBytes = static_cast<std::int64_t>(plan.chunkBytes);
  const auto chunks = static_cast<std::size_t>((size + chunkBytes - 1) / chunkBytes);
  const std::uint16_t split = index.splitLength;
  std::vector<std::unique_ptr<ChunkResult>> results(chunks);
  for (auto& result : results) result = std::make_unique<ChunkResult>();
  const std::size_t readBytes = std::clamp<std::size_t>(plan.readBytes, 1, ScanBuffer::Size);
  bool noMemory = false;
  int ioCode = 0;
  {
    ChunkedScan scan(chunks, plan.threads, [&](std::size_t k, ScanBuffer& buffer, const ChunkedScan&) {
      ChunkResult& result = *results[k];
      result.sink.lengths.resize(plan.chunkBytes / 64);
      const std::int64_t first = static_cast<std::int64_t>(k) * chunkBytes;
      const std::int64_t last = k + 1 == chunks ? INT64_MAX : first + chunkBytes;
      ScanChunk(file, first, last, split, buffer, readBytes, result);
    });
    if (!scan.Running()) return BuildInOrder(index, file);
    for (std::size_t k = 0; k < chunks; ++k) {
      const bool scanned = scan.Wait(k);
      ChunkResult& result = *results[k];
      if (result.ioCode != 0) {
        ioCode = result.ioCode;
        break;
      }
      if (!scanned || result.outOfMemory || !AddLines(index, result.sink.lengths.data(), result.sink.count)) {
        noMemory = true;
        break;
      }
      result.sink.lengths = std::vector<std::uint8_t>();
      platform::RefreshScreen();
      if (result.endsAtEof) break;
    }
  }
  index.base = size;
  if (ioCode != 0) platform::FileReportError(file, ioCode);
  LineScan scan;
  if (noMemory || !FinishLineScan(index, scan)) {
    ReportNoMemory(index);
    return false;
  }
  return true;
}

}  // namespace

FileGrowth AppendNewLines(LineIndex& index, platform::DosFile& file) {
  const std::int64_t covered = index.nextStart;
  const std::int64_t size = platform::FileSize(file);
  if (size < covered) return FileGrowth::Shrank;
  if (size == covered) return FileGrowth::Unchanged;
  const IndexPosition top = TopPosition(index);
  std::int64_t at = ReopenLastLine(index);
  // The bytes a file gains between two looks are few: a small buffer does.
  constexpr std::size_t ReadBytes = 64 * 1024;
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(ReadBytes);
  LineScan scan;
  platform::FileSeek(file, at);
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileBlockRead(file, buffer.get(), ReadBytes, got) || got == 0) break;
    ScanBytes(index, scan, buffer.get(), got);
    if (scan.failed) break;
    at += static_cast<std::int64_t>(got);
  }
  index.base = at;
  const bool finished = !scan.failed && FinishLineScan(index, scan);
  // Whatever was recorded before memory ran out stays navigable.
  if (!finished) EndLines(index);
  SetTopPosition(index, top);
  if (!finished) return FileGrowth::NoMemory;
  return at < covered ? FileGrowth::Shrank : FileGrowth::Grown;
}

LineScanPlan DefaultLineScanPlan(std::int64_t fileBytes) {
  LineScanPlan plan;
  plan.threads = ScanThreads(fileBytes, plan.chunkBytes);
  return plan;
}

bool BuildLineIndex(LineIndex& index, platform::DosFile& file) {
  const std::int64_t size = platform::FileSize(file);
  return BuildLineIndex(index, file, DefaultLineScanPlan(size));
}

bool BuildLineIndex(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan) {
  const std::int64_t size = platform::FileSize(file);
  if (plan.threads <= 1 || plan.chunkBytes == 0 || size <= static_cast<std::int64_t>(plan.chunkBytes))
    return BuildInOrder(index, file);
  return BuildInChunks(index, file, plan, size);
}

}  // namespace browser
