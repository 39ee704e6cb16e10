// The readable form of a description database (quilletdb): any document is compiled or refused
// with a problem, never more; a compiled one told again and compiled gives the same bytes (the
// document told again, its aliases written out, may be larger than the input's bounds).
//
// Input: the YAML document.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "quilletdb/database_compile.h"
#include "quilletdb/database_decompile.h"


namespace {

bool SameImage(const quilletdb::DatabaseImage& a, const quilletdb::DatabaseImage& b) {
  const auto& x = a.files;
  const auto& y = b.files;
  return x.ver == y.ver && x.msg == y.msg && x.bid == y.bid && x.mod == y.mod && x.sem == y.sem && x.syn == y.syn &&
         x.usb == y.usb && x.vmiNames == y.vmiNames && x.bidNames == y.bidNames && a.hasVmiNames == b.hasVmiNames &&
         a.hasBidNames == b.hasBidNames && a.vmiFile == b.vmiFile && a.bidFile == b.bidFile;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string document(reinterpret_cast<const char*>(data), size);
  quilletdb::DatabaseImage image;
  quilletdb::CompileProblem problem;
  // Bounds at the inputs' scale, so that documents and aliases beyond them are reached.
  const quilletdb::CompileLimits small{.documentBytes = 6144, .aliasAddedBytes = 4096};
  if (!quilletdb::CompileDatabase(document, image, problem, small)) {
    FUZZ_CHECK(!problem.message.empty());
    return 0;
  }
  quilletdb::DatabaseImage again;
  FUZZ_CHECK(quilletdb::CompileDatabase(quilletdb::DecompileDatabase(image), again, problem));
  FUZZ_CHECK(SameImage(image, again));
  return 0;
}
