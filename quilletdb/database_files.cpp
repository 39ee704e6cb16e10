#include "quilletdb/database_files.h"

#include <random>
#include <set>

#include "platform/directory_search.h"
#include "platform/dos_files.h"
#include "platform/io_result.h"

namespace quilletdb {
namespace {

std::string Reason(int code) {
  std::string phrase(platform::IoErrorPhrase(code));
  return phrase.empty() ? "I/O error " + std::to_string(code) : phrase;
}

}  // namespace

bool ReadWholeFile(const std::string& name, std::string& bytes, std::string& error) {
  platform::DosFile f;
  if (!platform::FileOpenRead(f, name)) {
    error = "cannot read " + name + ": " + Reason(platform::IoResult());
    return false;
  }
  f.checkIo = false;
  std::int64_t size = platform::FileSize(f);
  bool ok = size >= 0 && platform::IoResult() == platform::IoOk;
  std::size_t got = 0;
  if (ok) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    ok = platform::FileBlockRead(f, bytes.data(), bytes.size(), got) && got == bytes.size();
  }
  int code = platform::IoResult();
  platform::FileClose(f);
  platform::ClearIoResult();
  if (!ok) error = "cannot read " + name + ": " + Reason(code == platform::IoOk ? platform::IoDiskReadError : code);
  return ok;
}

namespace {

std::string FreshNameBeside(const std::string& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char digits[] = "0123456789ABCDEF";
  std::string tag = "~";
  for (std::uint64_t v = generator(), i = 0; i < 16; ++i, v >>= 4) tag += digits[v & 15];
  std::string base = FileNameOf(target);
  // The fresh name must fit wherever the target's fits.
  constexpr std::size_t LongestName = 255;
  if (tag.size() + 1 + base.size() > LongestName) base.resize(LongestName - tag.size() - 1);
  return DirectoryOf(target) + tag + "." + base;
}

// Creating over a write-protected file is refused, so the rename that would replace it is too;
// a directory cannot take a file's place. Both are found before anything is written.
int TargetRefusal(const std::string& name) {
  if (name.find_first_of("*?") != std::string::npos) return platform::IoOk;
  platform::SearchRec rec;
  bool found = platform::FindFirst(name, platform::AttrAnyFile, rec) == 0;
  platform::ClearIoResult();
  if (found && (rec.attr & (platform::AttrReadOnly | platform::AttrDirectory))) return platform::IoAccessDenied;
  return platform::IoOk;
}

// Creates the fresh file exclusively, so that nothing planted under its name is written through.
bool WriteFresh(const std::string& target, const std::string& bytes, std::string& fresh, std::string& error) {
  platform::DosFile f;
  bool created = false;
  for (int attempt = 0; attempt < 16 && !created; ++attempt) {
    fresh = FreshNameBeside(target);
    created = platform::FileCreateNew(f, fresh);
  }
  if (!created) {
    error = "cannot write " + target + ": " + Reason(platform::IoResult());
    fresh.clear();
    return false;
  }
  f.checkIo = false;
  std::size_t written = 0;
  bool ok = platform::FileBlockWrite(f, bytes.data(), bytes.size(), written) && written == bytes.size();
  int code = platform::IoResult();
  platform::FileClose(f);
  int closeCode = platform::IoResult();
  if (ok && closeCode != platform::IoOk) {
    ok = false;
    code = closeCode;
  }
  if (!ok) error = "cannot write " + target + ": " + Reason(code == platform::IoOk ? platform::IoDiskWriteError : code);
  return ok;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadDatabase(const std::string& base, const std::string& vmiPath, const std::string& bidPath,
                  DatabaseImage& image, std::string& error) {
  DatabaseImage db;
  descbuild::DescriptionFiles& f = db.files;
  std::pair<const char*, std::string*> parts[] = {{".ver", &f.ver}, {".msg", &f.msg}, {".bid", &f.bid}, {".mod", &f.mod},
                                                  {".sem", &f.sem}, {".syn", &f.syn}, {".usb", &f.usb}};
  for (auto& [ext, bytes] : parts)
    if (!ReadWholeFile(base + ext, *bytes, error)) return false;
  if (!vmiPath.empty()) {
    if (!ReadWholeFile(vmiPath, f.vmiNames, error)) return false;
    db.hasVmiNames = true;
    db.vmiFile = FileNameOf(vmiPath);
  }
  if (!bidPath.empty()) {
    if (!ReadWholeFile(bidPath, f.bidNames, error)) return false;
    db.hasBidNames = true;
    db.bidFile = FileNameOf(bidPath);
  }
  image = std::move(db);
  return true;
}

std::vector<std::pair<std::string, std::string>> DatabaseOutputs(const DatabaseImage& image, const std::string& base,
                                                                  const std::string& vmiPath,
                                                                  const std::string& bidPath) {
  const descbuild::DescriptionFiles& f = image.files;
  std::vector<std::pair<std::string, std::string>> out = {{base + ".ver", f.ver}, {base + ".msg", f.msg},
                                                          {base + ".bid", f.bid}, {base + ".mod", f.mod},
                                                          {base + ".sem", f.sem}, {base + ".syn", f.syn},
                                                          {base + ".usb", f.usb}};
  if (!vmiPath.empty()) out.emplace_back(vmiPath, f.vmiNames);
  if (!bidPath.empty()) out.emplace_back(bidPath, f.bidNames);
  return out;
}

bool ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& error) {
  std::set<std::string> targets;
  for (const auto& [target, bytes] : files) {
    if (!targets.insert(target).second) {
      error = "two of the files would be " + target;
      return false;
    }
    if (int code = TargetRefusal(target)) {
      error = "cannot write " + target + ": " + Reason(code);
      return false;
    }
  }
  std::vector<std::string> fresh;
  bool ok = true;
  for (const auto& [target, bytes] : files) {
    std::string name;
    ok = WriteFresh(target, bytes, name, error);
    if (!name.empty()) fresh.push_back(name);
    if (!ok) break;
  }
  if (!ok) {
    for (const std::string& name : fresh) platform::FileErase(name);
    platform::ClearIoResult();
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!platform::FileRename(fresh[i], files[i].first)) {
      // Renames in one directory rarely fail once the files are made; what is left is told.
      error = "cannot put " + files[i].first + " in place: " + Reason(platform::IoResult());
      if (i > 0) error += " (the files before it were replaced)";
      for (std::size_t j = i; j < fresh.size(); ++j) platform::FileErase(fresh[j]);
      platform::ClearIoResult();
      return false;
    }
  }
  return true;
}

}  // namespace quilletdb
