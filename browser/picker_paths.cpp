/*
 * Works out directory names purely as text, without asking the file system. A path is cut into a
 * list of components, with "." and ".." resolved on the way, and rebuilt from the list, so joined
 * and parent directories begin and end with "/". Masks are only cut in two and keep their text as
 * typed.
 */
#include "browser/picker_paths.h"

#include <vector>

namespace browser {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsSlash(char c) { return c == '/'; }

bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  char c = name[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Typed names separate with either character; a directory the system gave us only with "/",
// since a backslash is an ordinary character of its names.
void AddComponents(std::vector<std::string>& components, std::string_view path, bool (*separates)(char)) {
  std::size_t i = 0;
  // The bound includes the end itself, so an empty path or a trailing separator gives one last
  // empty component, which is dropped.
  while (i <= path.size()) {
    std::size_t j = i;
    while (j < path.size() && !separates(path[j])) ++j;
    std::string_view component = path.substr(i, j - i);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.emplace_back(component);
    }
    i = j + 1;
  }
}

std::string FromComponents(const std::vector<std::string>& components) {
  std::string dir = "/";
  for (const std::string& component : components) dir += component + "/";
  return dir;
}

}  // namespace

std::string DirectoryWithSlash(std::string_view path) {
  std::string dir(path);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string JoinDirectory(std::string_view dir, std::string_view part) {
  // Once the drive is gone, "C:\docs" starts at the root while "C:docs" is read from inside dir.
  if (HasDrivePrefix(part)) part.remove_prefix(2);
  std::vector<std::string> components;
  // A part that starts with a separator replaces dir entirely. Otherwise its components follow
  // those of dir: "..\docs" inside "/home/user/" gives "/home/docs/".
  if (part.empty() || !IsSeparator(part.front())) AddComponents(components, dir, IsSlash);
  AddComponents(components, part, IsSeparator);
  return FromComponents(components);
}

std::string ParentDirectory(std::string_view dir) {
  std::vector<std::string> components;
  AddComponents(components, dir, IsSlash);
  if (!components.empty()) components.pop_back();
  return FromComponents(components);
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::size_t DirectoryPartLength(std::string_view mask) {
  std::size_t cut = mask.find_last_of("/\\");
  if (cut != std::string_view::npos) return cut + 1;
  // "C:*.txt" is cut after 2 characters, while "C:\docs\*.txt" was cut above after 8, the drive
  // included.
  return HasDrivePrefix(mask) ? 2 : 0;
}

MaskParts SplitMask(std::string_view mask) {
  // The two halves put together give the mask again; one that ends in a separator has an empty
  // pattern.
  std::size_t length = DirectoryPartLength(mask);
  return {std::string(mask.substr(0, length)), std::string(mask.substr(length))};
}

}  // namespace browser
