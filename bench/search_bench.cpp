// Times the browser's file search on a large file, for bench/search_bench.sh.
//   search_bench generate FILE MEGABYTES      writes a capture-like text file
//   search_bench search FILE TEXT exact|anycase [backward]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/search.h"
#include "platform/backend.h"
#include "platform/dos_files.h"

using namespace toolkit;

using namespace browser;

namespace {

// Writes whole messages until the target is reached, so the file may be longer than asked by less
// than one message. A size of 0 gives an empty file.
int Generate(const char* name, long megabytes) {
  std::FILE* out = std::fopen(name, "wb");
  if (!out) {
    std::fprintf(stderr, "cannot create %s\n", name);
    return 1;
  }
  static const char* const words[] = {"Setup", "CONNECT", "release", "Alerting", "call ref", "Bearer", "SAPI",
                                      "TEI", "Disconnect", "status", "Facility", "progress"};
  std::uint32_t seed = 12345;
  // Advances the seed, then returns its upper 24 bits; the low bits of such a generator repeat
  // after short periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  // The LL constants make the product 64 bits wide even where long has 32.
  const long long target = megabytes * 1024LL * 1024LL;
  long long written = 0;
  std::string line;
  for (long message = 1; written < target; ++message) {
    char head[128];
    std::snprintf(head, sizeof head, "%07ld MSG %04X ID %04X LEN %04X BUF %04X %s\r\n", message, next() & 0xFFFF,
                  next() & 0xFFFF, next() & 0xFF, next() & 0xFFF, words[next() % 12]);
    line = head;
    // Each row is 4 + 16 * 3 + 2 = 54 bytes. With its header line a message takes 264 to 271
    // bytes, at up to seven digits of message number, so a megabyte holds about 3900 messages.
    for (int row = 0; row < 4; ++row) {
      line += row == 3 ? "UBUF" : "DATA";
      for (int b = 0; b < 16; ++b) {
        // Exactly a space, two digits and the closing NUL; the mask 0xFF keeps the number to two
        // digits.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", next() & 0xFF);
        line += hex;
      }
      line += "\r\n";
    }
    std::fwrite(line.data(), 1, line.size(), out);
    written += static_cast<long long>(line.size());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int Search(const char* name, const char* text, bool exact, bool forward) {
  platform::UseNullBackend();
  platform::DosFile file;
  if (!platform::FileOpenRead(file, name)) {
    std::fprintf(stderr, "cannot open %s\n", name);
    return 1;
  }
  // A backward search starts behind the last byte, so that the whole file lies before it.
  const std::int64_t start = forward ? 0 : platform::FileSize(file);
  const auto begin = std::chrono::steady_clock::now();
  // Making the pattern is inside the timed span, while opening the file is not.
  const SearchOutcome outcome = SearchWindows(file, MakeSearchPattern(text, exact), start, forward);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  platform::FileClose(file);
  if (outcome.found) {
    std::printf("found at %lld in %.3f s\n", static_cast<long long>(outcome.position), seconds);
  } else {
    std::printf("not found in %.3f s\n", seconds);
  }
  // A text that is not found is a valid result, so the exit code is 0 for it too.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "generate") == 0) return Generate(argv[2], std::atol(argv[3]));
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "search") == 0) {
    // Words other than exact mean any case, and a last word other than backward means forward;
    // neither is reported as an error.
    const bool exact = std::strcmp(argv[4], "exact") == 0;
    const bool forward = argc == 5 || std::strcmp(argv[5], "backward") != 0;
    return Search(argv[2], argv[3], exact, forward);
  }
  std::fprintf(stderr,
               "usage: search_bench generate FILE MEGABYTES\n"
               "       search_bench search FILE TEXT exact|anycase [backward]\n");
  return 2;
}
