#include "vidprobe/video_probe.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/video_adapter.h"

namespace {

constexpr std::uint8_t FirstMode = 1;
constexpr std::uint8_t LastMode = 127;
constexpr std::uint8_t ColourTextMode = 3;
constexpr std::uint8_t NarrowColumns = 80;

void Complain(const std::string& listName, const char* what, int code) {
  std::string_view phrase = platform::IoErrorPhrase(code);
  std::fprintf(stderr, "vidprobe: %s %s: %.*s (I/O error %d)\n", what, listName.c_str(),
               static_cast<int>(phrase.size()), phrase.data(), code);
}

// False once anything went wrong; code keeps the first error.
bool WriteModeLine(platform::DosFile& list, std::uint8_t mode, std::uint8_t columns, int& code) {
  std::string line = "Function number " + std::to_string(mode) + " gave " + std::to_string(columns) +
                     " number of columns\r\n";
  std::size_t written = 0;
  bool ok = platform::FileBlockWrite(list, line.data(), line.size(), written);
  code = platform::IoResult();
  if (ok && code == platform::IoOk && written == line.size()) return true;
  if (code == platform::IoOk) code = platform::IoDiskWriteError;  // the disk is full
  return false;
}

}  // namespace

int ProbeVideoModes(const std::string& listName) {
  platform::DosFile list;
  list.checkIo = false;
  bool listOk = platform::FileCreate(list, listName);
  int code = platform::IoResult();
  list.checkIo = false;
  const char* failure = listOk ? nullptr : "cannot create";

  for (unsigned m = FirstMode; m <= LastMode; ++m) {
    auto mode = static_cast<std::uint8_t>(m);
    platform::BiosSetMode(mode);
    std::uint8_t activeMode = 0;
    std::uint8_t columns = 0;
    platform::BiosGetMode(activeMode, columns);
    if (columns > NarrowColumns && listOk && !WriteModeLine(list, mode, columns, code)) {
      listOk = false;
      failure = "cannot write";
    }
    platform::BiosSetMode(ColourTextMode);
  }

  if (platform::FileIsOpen(list)) {
    platform::FileClose(list);
    int closeCode = platform::IoResult();
    if (listOk && closeCode != platform::IoOk) {
      listOk = false;
      failure = "cannot write";
      code = closeCode;
    }
  }
  if (failure) {
    Complain(listName, failure, code);
    return 1;
  }
  return 0;
}
