#pragma once
// The database's files on disk: read all of them, or replace all of them at once.
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "quilletdb/database_layout.h"

namespace quilletdb {

// The whole of one file, or its first atMost bytes when it is longer; false with a message when
// it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes, std::string& error,
                   std::size_t atMost = std::numeric_limits<std::size_t>::max());

// Reads BASE.ver, .msg, .bid, .mod, .sem, .syn, .usb and the name files whose paths are not
// empty. False with a message when one cannot be read.
bool ReadDatabase(const std::string& base, const std::string& vmiPath, const std::string& bidPath,
                  DatabaseImage& image, std::string& error);

// The files a compiled image becomes: BASE plus each extension, and the name files at the
// paths given (empty: none).
std::vector<std::pair<std::string, std::string>> DatabaseOutputs(const DatabaseImage& image, const std::string& base,
                                                                  const std::string& vmiPath,
                                                                  const std::string& bidPath);

// Writes every file under a fresh name beside its target (the platform's replacement, which
// keeps a file's permissions and owner and a link's place) and renames them into place only
// when all are written and on the disk; on a failure before that, no target is touched and the
// fresh files are removed. False with a message on failure.
bool ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& error);

// A name's directory part with its separator ("" when it has none).
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);

}  // namespace quilletdb
