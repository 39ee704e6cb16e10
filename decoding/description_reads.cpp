#include "decoding/description_reads.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "decoding/description_database.h"
#include "decoding/warnings.h"
#include "platform/io_result.h"

namespace {

constexpr std::size_t BlockSize = 8192;
constexpr std::size_t SlotCount = 128;   // at most 1 MiB kept per file

struct Slot {
  std::int64_t block = -1;
  std::vector<std::uint8_t> bytes;   // the bytes of the block that the file holds
};

struct BlockCache {
  std::uint64_t serial = 0;   // the opening of the file that the slots belong to
  std::int64_t size = 0;
  std::vector<Slot> slots;
};

BlockCache caches[3];

platform::DosFile& FileOf(DescriptionFile file) {
  switch (file) {
    case DescriptionFile::Mode: return gDatabase.ModFile;
    case DescriptionFile::SetElements: return gDatabase.SemFile;
    case DescriptionFile::Synonyms: break;
  }
  return gDatabase.SynFile;
}

// The cache of the file as it is open now, emptied when the file was opened anew.
BlockCache* CacheOf(DescriptionFile file) {
  platform::DosFile& f = FileOf(file);
  if (!platform::FileIsOpen(f)) return nullptr;
  BlockCache& c = caches[static_cast<int>(file)];
  if (c.serial != f.openSerial || c.slots.empty()) {
    c.serial = f.openSerial;
    c.size = platform::FileSize(f);
    c.slots.assign(SlotCount, Slot{});
  }
  return &c;
}

const Slot& LoadBlock(DescriptionFile file, BlockCache& c, std::int64_t block) {
  Slot& s = c.slots[static_cast<std::size_t>(block) % SlotCount];
  if (s.block == block) return s;
  platform::DosFile& f = FileOf(file);
  std::int64_t start = block * static_cast<std::int64_t>(BlockSize);
  std::int64_t left = c.size - start;
  s.bytes.resize(left < static_cast<std::int64_t>(BlockSize) ? static_cast<std::size_t>(left) : BlockSize);
  std::size_t got = 0;
  platform::FileSeek(f, start);
  platform::FileBlockRead(f, s.bytes.data(), s.bytes.size(), got);
  s.bytes.resize(got);   // a file that shrank since it was opened holds fewer bytes
  s.block = block;
  return s;
}

std::set<std::string> shownWarnings;
std::uint64_t warningsSerial = 0;

}  // namespace

std::int64_t DescriptionFileSize(DescriptionFile file) {
  BlockCache* c = CacheOf(file);
  return c ? c->size : 0;
}

int ReadDescriptionBytes(DescriptionFile file, std::int64_t offset, std::size_t count, void* out) {
  BlockCache* c = CacheOf(file);
  if (!c) return platform::IoFileNotOpen;
  if (offset < 0 || offset > c->size || static_cast<std::int64_t>(count) > c->size - offset) return platform::IoDiskReadError;
  auto* to = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    std::int64_t block = offset / static_cast<std::int64_t>(BlockSize);
    auto within = static_cast<std::size_t>(offset % static_cast<std::int64_t>(BlockSize));
    const Slot& s = LoadBlock(file, *c, block);
    if (within >= s.bytes.size()) return platform::IoDiskReadError;
    std::size_t n = s.bytes.size() - within;
    if (n > count) n = count;
    std::memcpy(to, s.bytes.data() + within, n);
    to += n;
    offset += static_cast<std::int64_t>(n);
    count -= n;
  }
  return 0;
}

void ShowDescriptionWarning(int messageNumber, std::uint16_t code, const ShortString& text) {
  if (warningsSerial != gDatabase.ModFile.openSerial) {
    warningsSerial = gDatabase.ModFile.openSerial;
    shownWarnings.clear();
  }
  std::string key = std::to_string(messageNumber) + ' ' + std::to_string(code) + ' ' + text.str();
  if (!shownWarnings.insert(key).second) return;
  ShowWarning(messageNumber, code, text);
}

void ForgetDescriptionWarnings() {
  warningsSerial = gDatabase.ModFile.openSerial;
  shownWarnings.clear();
}
