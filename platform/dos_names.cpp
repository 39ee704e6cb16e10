/*
 * Turns a name typed the DOS way into a path for a case-sensitive file system, and recognises the
 * printer names. A name is tried as it stands, then converted to UTF-8, then without its drive
 * prefix and with backslashes turned round. When none of these exists it is rebuilt one component
 * at a time, each looked up in the directory found so far. A component without a match stays as
 * typed, so a new file can still be created by that name.
 */
#include "platform/dos_names.h"

#include "platform/cp437.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

namespace platform {

namespace {

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of dir whose name matches without regard to case, or the name itself.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string candidate = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (Exists(candidate)) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    // Where several entries differ only in case, the first that readdir gives is taken.
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string ResolveDosPath(std::string_view dosName) {
  std::string name(dosName);
  // A Linux name may hold a backslash or a colon: one that exists as it stands is taken so.
  if (!name.empty() && Exists(name)) return name;
  // Typed names are code page 437; the file system's are UTF-8.
  if (!IsUtf8(name)) {
    name = DosTextToUtf8(name);
    if (Exists(name)) return name;
  }
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') name.erase(0, 2);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || Exists(name)) return name;

  bool absolute = name[0] == '/';
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::string result = absolute ? "/" : "";
  // With /data/README.TXT on disk, "/Data/readme.txt" grows from "/" to "/data" to
  // "/data/README.TXT": each search needs the spelling already found.
  for (const std::string& p : parts) {
    std::string actual = MatchComponent(result, p);
    if (result.empty()) result = actual;
    else if (result == "/") result += actual;
    else result += "/" + actual;
  }
  if (!name.empty() && name.back() == '/' && result.back() != '/') result += '/';
  return result;
}

bool IsPrinterName(std::string_view dosName) {
  std::string n;
  // "prn:" becomes PRN and matches; "PRN.TXT" keeps its extension and does not.
  for (char c : dosName) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && n.back() == ':') n.pop_back();
  return n == "PRN" || n == "LPT1";
}

}  // namespace platform
