/*
 * Moves a description database between the disk and memory. Reading gathers the seven extension
 * files and the requested name files into one image; writing pairs each byte string with a path
 * and passes the list to a staged replacement. Failures return false with a message whose reason
 * comes from the platform's pending I/O code, so that code has to be fetched before clean-up calls
 * can change it.
 */
#include "quilletdb/database_files.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/replace_files.h"

namespace quilletdb {
namespace {

std::string Reason(int code) {
  // A code without a phrase is shown as its number, so the message still ends with a reason.
  std::string phrase(platform::IoErrorPhrase(code));
  return phrase.empty() ? "I/O error " + std::to_string(code) : phrase;
}

}  // namespace

bool ReadWholeFile(const std::string& name, std::string& bytes, std::string& error, std::size_t atMost) {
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
    // The size is known to be non-negative here. The smaller of size and atMost fits size_t, and
    // the read must then fill the buffer exactly: a 10-byte file with atMost 4 gives a 4-byte
    // buffer and got must be 4.
    bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), atMost)), '\0');
    ok = platform::FileBlockRead(f, bytes.data(), bytes.size(), got) && got == bytes.size();
  }
  // Taken before the close and the clear, which could replace the code the message needs.
  int code = platform::IoResult();
  platform::FileClose(f);
  platform::ClearIoResult();
  // A short read may leave no error code; the message then falls back to the disk read error.
  if (!ok) error = "cannot read " + name + ": " + Reason(code == platform::IoOk ? platform::IoDiskReadError : code);
  return ok;
}

std::string DirectoryOf(const std::string& path) {
  // The slash stays in the result so a file name can be appended directly: "a/b/NET" gives "a/b/",
  // and "NET" gives "".
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadDatabase(const std::string& base, const std::string& vmiPath, const std::string& bidPath,
                  DatabaseImage& image, std::string& error) {
  // Filled locally and moved out at the end, so a failed read leaves the caller's image as it was.
  DatabaseImage db;
  descbuild::DescriptionFiles& f = db.files;
  // The pointers lead into db.files, so the loop reads straight into the image. The first
  // unreadable file in this order is the one reported.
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
  // The path decides here, not hasVmiNames or hasBidNames, so the caller must pass an empty path
  // for a name file the image lacks.
  if (!vmiPath.empty()) out.emplace_back(vmiPath, f.vmiNames);
  if (!bidPath.empty()) out.emplace_back(bidPath, f.bidNames);
  return out;
}

bool ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& error) {
  // Names alone do not tell: ./X and X, a link, a second hard link are each the same file.
  std::map<std::string, std::string> targets;
  // Runs to its end before a file is created, so a repeated target is refused with the disk
  // unchanged.
  for (const auto& file : files) {
    // When the key is already there, emplace keeps the old entry and at leads to the earlier name,
    // which the message needs.
    auto [at, added] = targets.emplace(platform::ReplaceTargetKey(file.first), file.first);
    if (!added) {
      error = at->second == file.first ? "two of the files would be " + file.first
                                       : at->second + " and " + file.first + " are the same file";
      return false;
    }
  }
  const std::size_t n = files.size();
  std::vector<platform::FileReplacement> replacements(n);
  std::vector<platform::DosFile> outs(n);
  auto fail = [&](std::size_t i, const char* what) {
    // Read first, because abandoning the replacements below may change the code. All n are
    // abandoned, whether begun or not.
    int code = platform::IoResult();
    error = std::string(what) + " " + files[i].first + ": " +
            (code == platform::IoOk ? Reason(platform::IoDiskWriteError) : platform::ReplaceFailureText(replacements[i], code));
    for (std::size_t j = 0; j < n; ++j) platform::AbandonReplace(replacements[j], outs[j]);
    return false;
  };
  // Every file is written and on the disk before the first one takes its target's place.
  for (std::size_t i = 0; i < n; ++i)
    if (!platform::BeginReplace(replacements[i], outs[i], files[i].first)) return fail(i, "cannot write");
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& bytes = files[i].second;
    std::size_t written = 0;
    if (!platform::FileBlockWrite(outs[i], bytes.data(), bytes.size(), written) || written != bytes.size())
      return fail(i, "cannot write");
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!platform::CompleteReplace(replacements[i], outs[i])) return fail(i, "cannot write");
  // Renames in one directory rarely fail once the files are made; what is left is told.
  std::size_t failed = 0;
  // On failure failed is the index of the file that stopped the renames: 2 means files 0 and 1 are
  // already replaced. The result of fail is not returned directly because that note still has to
  // be added.
  if (!platform::CommitReplaceAll(replacements.data(), n, failed)) {
    fail(failed, "cannot put in place");
    if (failed > 0) error += " (the files before it were replaced)";
    return false;
  }
  return true;
}

}  // namespace quilletdb
