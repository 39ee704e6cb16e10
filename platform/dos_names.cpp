#include "platform/dos_names.h"

#include "platform/cp437.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

namespace platform {

namespace {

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
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (b < 0x80) n = 0;
    else if ((b & 0xE0) == 0xC0) n = 1;
    else if ((b & 0xF0) == 0xE0) n = 2;
    else if ((b & 0xF8) == 0xF0) n = 3;
    else return false;
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string DosTextToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) out += c;
    else AppendUtf8(out, Cp437Glyph(b));
  }
  return out;
}

std::string Utf8ToDosText(std::string_view text) {
  if (!IsUtf8(text)) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t ch = n == 1 ? b : static_cast<char32_t>(b & (0x7F >> n));
    for (std::size_t k = 1; k < n; ++k) ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    std::uint8_t dos = 0;
    if (n == 1) dos = b;
    else if (!Cp437FromUnicode(ch, dos) || dos < 0x80) return std::string(text);  // no glyph: keep it as it is
    out += static_cast<char>(dos);
    i += n;
  }
  return out;
}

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
  for (char c : dosName) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && n.back() == ':') n.pop_back();
  return n == "PRN" || n == "LPT1";
}

}  // namespace platform
