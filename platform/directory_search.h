#pragma once
// DOS directory search, the current directory, the program's path and parameters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum FileAttribute : std::uint8_t {
  AttrReadOnly = 0x01,
  AttrHidden = 0x02,
  AttrSystem = 0x04,
  AttrVolumeId = 0x08,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
  AttrAnyFile = 0x3F,
};

struct DateTime {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
};

struct SearchRec {
  std::string name;
  std::uint8_t attr = 0;
  std::int64_t size = 0;
  std::uint32_t time = 0;  // packed DOS date (high word) and time (low word)
  // The time itself: the packed form keeps even seconds and the years 1980 to 2107 only.
  DateTime when;
  // Search state.
  std::vector<std::string> pending;
  std::string directory;
  std::uint8_t attrMask = 0;
};

// DOS wildcard match without regard to case: "*.*" matches every name, "?" one character.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Find first and next: 0 when an entry was found, else a DOS code (18 no more files,
// 3 path not found). Normal files are always found; hidden, system and directory entries only
// when the mask asks for them.
int FindFirst(std::string_view mask, std::uint8_t attrMask, SearchRec& rec);
int FindNext(SearchRec& rec);

std::uint32_t PackTime(const DateTime& dt);
DateTime UnpackTime(std::uint32_t packed);

std::string GetCurrentDir();  // "/" separated, without a trailing "/" unless it is the root

// The running program's own path; where the system cannot tell it, the one the program entry set
// (the command line's first word).
void SetProgramPath(const std::string& path);
std::string ProgramPath();

}  // namespace platform
