/*
 * Sets each BIOS mode in turn, reads back the column count and writes the wide ones to a
 * replacement list, which is finished at the end or abandoned on failure. While listOk holds,
 * output continues; once it drops, failure and code keep that first error for the single report at
 * the end.
 */
#include "vidprobe/video_probe.h"

#include <cstdint>
#include <cstdio>

#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/replace_files.h"
#include "platform/video_adapter.h"

namespace {

constexpr std::uint8_t FirstMode = 1;
constexpr std::uint8_t LastMode = 127;
constexpr std::uint8_t ColourTextMode = 3;
constexpr std::uint8_t NarrowColumns = 80;

// False once anything went wrong; code keeps the first error (a short write is a full disk).
bool WriteModeLine(platform::DosFile& list, std::uint8_t mode, std::uint8_t columns, int& code) {
  if (platform::FileWriteLine(list, "Function number " + std::to_string(mode) + " gave " + std::to_string(columns) +
                                        " number of columns"))
    return true;
  code = platform::IoResult();
  return false;
}

}  // namespace

int ProbeVideoModes(const std::string& listName) {
  platform::FileReplacement list;
  platform::DosFile file;
  bool listOk = platform::BeginReplace(list, file, listName);
  int code = platform::IoResult();
  const char* failure = listOk ? nullptr : "cannot create";

  for (unsigned m = FirstMode; m <= LastMode; ++m) {
    auto mode = static_cast<std::uint8_t>(m);
    platform::BiosSetMode(mode);
    std::uint8_t activeMode = 0;
    std::uint8_t columns = 0;
    platform::BiosGetMode(activeMode, columns);
    // The test is strict: 80 columns is left out, 81 is listed. After a failed write, listOk skips
    // further writes while the loop runs on.
    if (columns > NarrowColumns && listOk && !WriteModeLine(file, mode, columns, code)) {
      listOk = false;
      failure = "cannot write";
    }
    // Resetting inside the loop starts each later probe from mode 3.
    platform::BiosSetMode(ColourTextMode);
  }

  // Skipped after an earlier failure, so its code is not overwritten.
  if (listOk && !platform::FinishReplace(list, file)) {
    failure = "cannot write";
    code = platform::IoResult();
  }
  if (failure) {
    platform::AbandonReplace(list, file);
    std::fprintf(stderr, "vidprobe: %s %s: %s (I/O error %d)\n", failure, listName.c_str(),
                 platform::ReplaceFailureText(list, code).c_str(), code);
    return 1;
  }
  return 0;
}
