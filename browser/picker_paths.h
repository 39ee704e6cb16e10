#pragma once
// The directory names the picker works with: absolute, "/"-separated and ending in "/".
// Typed names may use "\" as well and may carry a drive prefix, which is dropped.
#include <cstddef>
#include <string>
#include <string_view>

namespace browser {

// "/home/user" -> "/home/user/".
std::string DirectoryWithSlash(std::string_view path);

// The directory that part names when it is read from inside dir; "." and ".." are resolved
// by name, and ".." at the root stays at the root.
std::string JoinDirectory(std::string_view dir, std::string_view part);

// "/home/user/" -> "/home/"; the root stays the root.
std::string ParentDirectory(std::string_view dir);

bool HasWildcards(std::string_view name);

// Length of the directory part of a mask: through its last "/" or "\", else its drive prefix.
// A colon elsewhere is part of a name.
std::size_t DirectoryPartLength(std::string_view mask);

// Splits a search mask after its directory part.
struct MaskParts {
  std::string directoryPart;  // with its separator, empty when there is none
  std::string pattern;
};
MaskParts SplitMask(std::string_view mask);

}  // namespace browser
