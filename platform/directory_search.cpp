/*
 * Gives DOS-style file searches over a Linux directory, packs and unpacks DOS time stamps, and
 * tells the current directory and the program's path. FindFirst reads the whole directory at once,
 * keeps the matching names in the SearchRec and hands out the first; FindNext goes on from that
 * record alone. No directory stays open between calls, and several searches can run side by side,
 * each with its own record.
 */
#include "platform/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>

#include "platform/dos_names.h"
#include "platform/io_result.h"

namespace platform {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares from pi in the pattern and ni in the name, and calls itself for what follows a star.
// With "a*c" and "abcc" the rest "c" is tried at offsets 1, 2 and 3: the first differs, the second
// leaves a letter over, the third matches.
bool MatchFrom(std::string_view p, std::size_t pi, std::string_view n, std::size_t ni) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      // k runs up to n.size() so that the rest of the pattern is also tried against an empty tail.
      for (std::size_t k = ni; k <= n.size(); ++k)
        if (MatchFrom(p, pi, n, k)) return true;
      return false;
    }
    if (ni >= n.size()) return false;
    if (c != '?' && Lower(c) != Lower(n[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

// Derives DOS attributes from the Unix mode: a leading dot means hidden, anything neither file nor
// directory is a system entry, and a missing owner write bit means read-only. The archive bit is
// not set.
std::uint8_t AttributesOf(const std::string& name, const struct stat& st) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= AttrDirectory;
  else if (!S_ISREG(st.st_mode)) a |= AttrSystem;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= AttrHidden;
  if (!(st.st_mode & S_IWUSR)) a |= AttrReadOnly;
  return a;
}

// Fills rec from the next pending entry that the attribute mask admits.
int Advance(SearchRec& rec) {
  while (!rec.pending.empty()) {
    // FindFirst stored the names in reverse, so the next one is at the back, where removing it is
    // cheap.
    std::string name = rec.pending.back();
    rec.pending.pop_back();
    std::string path = rec.directory.empty() ? name : rec.directory + "/" + name;
    struct stat st;
    // stat describes the target of a link. For a link whose target is gone, lstat describes the
    // link itself, which then counts as a system entry. A name that has vanished since the listing
    // fails both and is skipped.
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
    std::uint8_t attr = AttributesOf(name, st);
    // Hidden, system and directory entries only when asked for.
    std::uint8_t special = attr & (AttrHidden | AttrSystem | AttrDirectory);
    // A hidden directory (12h) under a mask of 10h leaves 02h and is skipped. Read-only is not
    // among the tested bits, so such files are found under any mask.
    if (special & ~rec.attrMask) continue;
    rec.name = name;
    rec.attr = attr;
    rec.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    struct tm t;
    time_t mt = st.st_mtime;
    localtime_r(&mt, &t);
    DateTime dt;
    dt.year = static_cast<std::uint16_t>(t.tm_year + 1900);
    dt.month = static_cast<std::uint16_t>(t.tm_mon + 1);
    dt.day = static_cast<std::uint16_t>(t.tm_mday);
    dt.hour = static_cast<std::uint16_t>(t.tm_hour);
    dt.min = static_cast<std::uint16_t>(t.tm_min);
    dt.sec = static_cast<std::uint16_t>(t.tm_sec);
    rec.time = PackTime(dt);
    rec.when = dt;
    return IoOk;
  }
  return IoNoMoreFiles;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // "name.*" also matches "name" without an extension, as it does on DOS.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      MatchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0))
    return true;
  return MatchFrom(pattern, 0, name, 0);
}

namespace {

// The names in dir that match the pattern, "." and ".." first as DOS gives them, then the
// directory's own order. False when the directory cannot be read.
bool MatchingNames(const std::string& dir, const std::string& pattern, std::vector<std::string>& ordered) {
  ordered.clear();
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool root = false;
  {
    char real[4096];
    std::string abs = dir.empty() ? "." : dir;
    // The resolved path is compared, so "." is also recognised as the root when that is the
    // current directory.
    if (realpath(abs.c_str(), real) && std::string(real) == "/") root = true;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (root && (name == "." || name == "..")) continue;  // a root directory lists neither
    if (WildcardMatch(pattern, name)) names.push_back(name);
  }
  closedir(d);
  for (const char* dot : {".", ".."})
    for (const std::string& n : names)
      if (n == dot) ordered.push_back(n);
  for (const std::string& n : names)
    if (n != "." && n != "..") ordered.push_back(n);
  return true;
}

void SplitMask(const std::string& m, std::string& dir, std::string& pattern) {
  std::size_t slash = m.rfind('/');
  dir = slash == std::string::npos ? "" : m.substr(0, slash + 1);
  pattern = slash == std::string::npos ? m : m.substr(slash + 1);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
}

}  // namespace

int FindFirst(std::string_view mask, std::uint8_t attrMask, SearchRec& rec) {
  rec = SearchRec{};
  rec.attrMask = attrMask;
  std::string dir, pattern;
  std::vector<std::string> ordered;

  // A Linux name may hold a backslash or a colon: a mask that matches as it stands is taken so.
  SplitMask(std::string(mask), dir, pattern);
  bool literal = !pattern.empty() && MatchingNames(dir, pattern, ordered) && !ordered.empty();
  if (!literal) {
    std::string m(mask);
    for (char& c : m)
      if (c == '\\') c = '/';
    if (m.size() >= 2 && std::isalpha(static_cast<unsigned char>(m[0])) && m[1] == ':') m.erase(0, 2);
    SplitMask(m, dir, pattern);
    if (!dir.empty()) dir = ResolveDosPath(dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (pattern.empty()) {
      rec.directory = dir;
      return IoFileNotFound;
    }
    if (!MatchingNames(dir, pattern, ordered)) return IoPathNotFound;
  }
  rec.directory = dir;
  rec.pending.assign(ordered.rbegin(), ordered.rend());
  int r = Advance(rec);
  // A first search that finds nothing reports a missing file; the code for no more files is left
  // to FindNext.
  return r == IoNoMoreFiles ? IoFileNotFound : r;
}

// Needs a record filled by FindFirst. Once the names run out, each further call gives
// IoNoMoreFiles again and the record keeps its last entry.
int FindNext(SearchRec& rec) { return Advance(rec); }

// Years outside 1980 to 2107 are clamped and seconds are halved. 15 March 2024, 13:45:31 gives the
// date 44 * 512 + 3 * 32 + 15 = 586Fh and the time 13 * 2048 + 45 * 32 + 15 = 6DAFh, so 586F6DAFh.
std::uint32_t PackTime(const DateTime& dt) {
  std::uint32_t year = dt.year < 1980 ? 0 : static_cast<std::uint32_t>(dt.year - 1980);
  if (year > 127) year = 127;
  std::uint32_t date = (year << 9) | (static_cast<std::uint32_t>(dt.month & 15) << 5) | (dt.day & 31u);
  std::uint32_t time = (static_cast<std::uint32_t>(dt.hour & 31) << 11) | (static_cast<std::uint32_t>(dt.min & 63) << 5) |
                       ((dt.sec / 2u) & 31u);
  return (date << 16) | time;
}

// Undoes PackTime except for what the packing lost: 31 seconds come back as 30.
DateTime UnpackTime(std::uint32_t packed) {
  DateTime dt;
  std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
  dt.year = static_cast<std::uint16_t>(1980 + (date >> 9));
  dt.month = static_cast<std::uint16_t>((date >> 5) & 15);
  dt.day = static_cast<std::uint16_t>(date & 31);
  dt.hour = static_cast<std::uint16_t>(time >> 11);
  dt.min = static_cast<std::uint16_t>((time >> 5) & 63);
  dt.sec = static_cast<std::uint16_t>((time & 31) * 2);
  return dt;
}

std::string GetCurrentDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "/";
  return buf;
}

namespace {
std::string programPath;
}  // namespace

void SetProgramPath(const std::string& path) { programPath = path; }
std::string ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no terminating zero, so the length comes from its result.
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return programPath;
}

}  // namespace platform
