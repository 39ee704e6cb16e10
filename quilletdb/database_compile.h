#pragma once
// Turns the readable form back into the files of a description database, refusing a document
// that would not make a sound one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quilletdb/database_layout.h"

namespace quilletdb {

struct CompileProblem {
  int line = 0;          // 1-based line of the document; 0 when none applies
  std::string field;     // where in the document, e.g. modes[3].fields[0].kind
  std::string message;
};

// Far above any real database's document: what a larger one would cost to read is refused.
// Aliases are written out as they are read, so what they add is bounded apart (AliasesWithin).
struct CompileLimits {
  std::size_t documentBytes = std::size_t{16} << 20;
  std::uint64_t aliasAddedBytes = std::uint64_t{16} << 20;
};

// False, with the first problem found, when the document is refused; image is then unchanged.
bool CompileDatabase(const std::string& document, DatabaseImage& image, CompileProblem& problem,
                     const CompileLimits& limits = {});

}  // namespace quilletdb
