// index_bench generate FILE LINES   writes a CR LF text file of that many lines
// index_bench measure FILE          builds the index and times it, then times one key's redraw
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "browser/browser_movement.h"
#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/memory_blocks.h"

using namespace toolkit;

using namespace browser;

namespace {

const char LastLine[] = "LAST LINE OF THE BENCHMARK FILE";

// Writes numbered lines up to LINES - 1 and then LastLine, so a count of 1 or less still gives a
// file of one line.
int Generate(const char* path, long lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text;
  while (text.size() < 400) text += "0123 ABCD message trace DATA UBUF 00 1F 7E FF exchange terminal line ";
  std::string buffer;
  unsigned seed = 12345;
  for (long i = 1; i < lines; ++i) {
    // The generator starts from a fixed seed, so the same LINES gives the same file. The length
    // comes from the upper 16 bits, because the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 10 + (seed >> 16) % 131;  // 10..140 bytes, about 75 on average
    buffer += std::to_string(i);
    buffer += ' ';
    // Copies length bytes from offset i % 53. The text has grown to 414 bytes and the furthest
    // read ends at 52 + 140 = 192, so the copy is not cut short.
    buffer.append(text, static_cast<std::size_t>(i % 53), length);
    buffer += "\r\n";
    if (buffer.size() > (1u << 20)) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  buffer += LastLine;
  buffer += "\r\n";
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  return out ? 0 : 1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Measure(const char* path) {
  platform::StartHeadless();
  SetBrowserVariant(BrowseVariant);
  auto state = std::make_unique<BrowserState>();
  // The same data rows that BrowseFile leaves for a window of rows 1 to 25, once the header and
  // status rows are taken off.
  state->top = 2;
  state->bottom = 24;
  if (!platform::FileOpenRead(state->file, path)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  // Best of five builds: the file is in the page cache, as for wc -l.
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    // The previous index is freed before the clock starts, so one index exists at a time and the
    // release is not in the build time.
    if (state->index.firstNode) FreeLineIndex(state->index);
    auto start = std::chrono::steady_clock::now();
    if (!CreateLineIndex(state->index, BrowseVariant.lineSplitLength) || !BuildLineIndex(state->index, state->file))
      return 1;
    double took = Seconds(start);
    // The first build is also printed by itself, since it may still have to read the file from
    // disk.
    if (run == 0) std::printf("index_first_build_seconds %.3f\n", took);
    best = std::min(best, took);
  }
  // The same on one thread, the scan in order, as on a machine with one or two processors.
  double inOrder = 1e9;
  for (int run = 0; run < 3; ++run) {
    FreeLineIndex(state->index);
    auto start = std::chrono::steady_clock::now();
    if (!CreateLineIndex(state->index, BrowseVariant.lineSplitLength) ||
        !BuildLineIndex(state->index, state->file, LineScanPlan{}))
      return 1;
    // The index of the last of these runs is kept: the size figures and the redraw loop below use
    // it.
    inOrder = std::min(inOrder, Seconds(start));
  }
  std::printf("index_build_threads %d\n", DefaultLineScanPlan(platform::FileSize(state->file)).threads);
  std::printf("index_build_in_order_seconds %.3f\n", inOrder);
  // The floor: the same reads without the scan.
  double readOnly = 1e9;
  {
    struct alignas(4096) Buffer {
      std::uint8_t bytes[256 * 1024];
    };
    auto buffer = std::make_unique<Buffer>();
    for (int run = 0; run < 3; ++run) {
      auto start = std::chrono::steady_clock::now();
      // Back to the start for each run; otherwise the second run would begin at the end of the
      // file and time nothing.
      platform::FileSeek(state->file, 0);
      std::size_t got = 0;
      while (platform::FileBlockRead(state->file, buffer->bytes, sizeof buffer->bytes, got) && got > 0) {
      }
      readOnly = std::min(readOnly, Seconds(start));
    }
  }
  std::printf("read_only_seconds %.3f\n", readOnly);
  const double lines = static_cast<double>(state->index.lines);
  std::printf("index_lines %lld\n", static_cast<long long>(state->index.lines));
  std::printf("index_build_seconds %.3f\n", best);
  std::printf("index_bytes %llu\n", static_cast<unsigned long long>(LineIndexBytes(state->index)));
  std::printf("index_bytes_per_line %.3f\n", static_cast<double>(LineIndexBytes(state->index)) / lines);

  // One key: a movement and the full redraw, at the start, the middle and the end of the file.
  const int keys = 20000;
  std::clock_t cpu = std::clock();
  for (int i = 0; i < keys; ++i) {
    // Four keys move 22 lines down on balance. Of the default quarter, i = 3, 403, 803 go to the
    // end and i = 7, 407, 807 to the start, 50 times each in 20000 keys; the rest of that quarter
    // redraw without moving.
    switch (i % 4) {
      case 0: MoveDown(*state, 22); break;
      case 1: MoveDown(*state, 1); break;
      case 2: MoveUp(*state, 1); break;
      default: if (i % 400 == 3) MoveDown(*state, 0); else if (i % 400 == 7) MoveUp(*state, 0); break;
    }
    Redraw(*state);
  }
  // Processor time rather than elapsed time, in seconds for one key; the print turns it into
  // microseconds.
  double perKey = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / keys;
  std::printf("redraw_cpu_microseconds_per_key %.1f\n", perKey * 1e6);
  MoveDown(*state, 0);
  Redraw(*state);
  // The cursor row y counts from 1 at the top data row, hence the - 1. For a generated file the
  // text printed here should be LastLine, which shows that index and movement agree on the end.
  std::printf("last_row_after_end %s\n", platform::RowText(state->top + state->y - 1).c_str());
  platform::FileClose(state->file);
  FreeLineIndex(state->index);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "generate") return Generate(argv[2], std::atol(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "measure") return Measure(argv[2]);
  std::fprintf(stderr, "usage: index_bench generate FILE LINES | index_bench measure FILE\n");
  return 2;
}
