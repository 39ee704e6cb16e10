/*
 * Serves reads of the description files from a block cache kept for each file. CacheOf empties the
 * cache when the file was reopened, ReadCached checks the range against the size noted at that
 * moment, and LoadBlock supplies the blocks to copy from, going to the disk only for those not
 * held. The two public reads differ in how they report errors. Repeated description warnings are
 * held back here too, for as long as the same opening of .mod lasts.
 */
#include "decoding/description_reads.h"

#include <cstring>
#include <string>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/warnings.h"
#include "platform/io_result.h"

namespace decoding {

namespace {

constexpr std::size_t BlockSize = 8192;
constexpr std::size_t SlotCount = 128;   // at most 1 MiB kept per file

using Slot = DescriptionBlocks::Slot;

platform::DosFile& FileOf(DescriptionDatabase& d, DescriptionFile file) {
  switch (file) {
    case DescriptionFile::Mode: return d.ModFile;
    case DescriptionFile::SetElements: return d.SemFile;
    case DescriptionFile::Synonyms: break;
    case DescriptionFile::Messages: return d.MsgFile;
    case DescriptionFile::Userbuffers: return d.UsbFile;
    case DescriptionFile::Mbids: return d.BidFile;
    case DescriptionFile::VmiNames: return d.VmiNameFile;
    case DescriptionFile::BidNames: return d.BidNameFile;
  }
  return d.SynFile;
}

// The cache of the file as it is open now, emptied when the file was opened anew.
DescriptionBlocks* CacheOf(DescriptionDatabase& d, DescriptionFile file) {
  platform::DosFile& f = FileOf(d, file);
  if (!platform::FileIsOpen(f)) return nullptr;
  DescriptionBlocks& c = d.blocks[static_cast<int>(file)];
  // On first use the slots are empty whatever the serials say, and LoadBlock needs all of them in
  // place before it indexes one.
  if (c.serial != f.openSerial || c.slots.empty()) {
    c.serial = f.openSerial;
    c.size = platform::FileSize(f);
    c.slots.assign(SlotCount, Slot{});
  }
  return &c;
}

// The slot holding the block, read when it is not held yet; nullptr with the I/O result in
// code when the block cannot be read (nothing is kept of it then).
const Slot* LoadBlock(platform::DosFile& f, DescriptionBlocks& c, std::int64_t block, int& code) {
  // A block can go into one slot only: blocks 3 and 131 share slot 3, and loading one drops the
  // other.
  Slot& s = c.slots[static_cast<std::size_t>(block) % SlotCount];
  if (s.block == block) return &s;
  std::int64_t start = block * static_cast<std::int64_t>(BlockSize);
  std::int64_t left = c.size - start;
  // Marked empty before the bytes change, so a failed read cannot leave the old block number on
  // overwritten bytes.
  s.block = -1;
  // The last block is shorter: in a file of 10000 bytes, block 1 starts at 8192 and holds 1808.
  // The range check in ReadCached ensures that the block starts inside the file, so left is
  // positive.
  s.bytes.resize(left < static_cast<std::int64_t>(BlockSize) ? static_cast<std::size_t>(left) : BlockSize);
  std::size_t got = 0;
  platform::ClearIoResult();
  if (!platform::FileSeek(f, start) || !platform::FileBlockRead(f, s.bytes.data(), s.bytes.size(), got)) {
    code = platform::IoResult();
    platform::ClearIoResult();
    if (code == 0) code = platform::IoDiskReadError;
    return nullptr;
  }
  s.bytes.resize(got);   // a file that shrank since it was opened holds fewer bytes
  s.block = block;
  return &s;
}

// A read may cross blocks: 100 bytes from offset 8150 take 42 from block 0 and 58 from block 1. If
// a later block fails, out already holds the earlier part.
int ReadCached(DescriptionDatabase& database, DescriptionFile file, std::int64_t offset, std::size_t count, void* out) {
  DescriptionBlocks* c = CacheOf(database, file);
  if (!c) return platform::IoFileNotOpen;
  // Comparing count with the bytes left avoids adding it to offset, where the sum could overflow.
  if (offset < 0 || offset > c->size || static_cast<std::int64_t>(count) > c->size - offset) return platform::IoDiskReadError;
  auto* to = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    std::int64_t block = offset / static_cast<std::int64_t>(BlockSize);
    auto within = static_cast<std::size_t>(offset % static_cast<std::int64_t>(BlockSize));
    int code = 0;
    const Slot* s = LoadBlock(FileOf(database, file), *c, block, code);
    if (!s) return code;
    // Happens when the file shrank after its size was noted. Without this test n would be 0 and
    // the loop would not end, or the subtraction would wrap to a huge count.
    if (within >= s->bytes.size()) return platform::IoDiskReadError;
    std::size_t n = s->bytes.size() - within;
    if (n > count) n = count;
    std::memcpy(to, s->bytes.data() + within, n);
    to += n;
    offset += static_cast<std::int64_t>(n);
    count -= n;
  }
  return 0;
}

}  // namespace

std::int64_t DescriptionFileSize(DescriptionDatabase& database, DescriptionFile file) {
  DescriptionBlocks* c = CacheOf(database, file);
  return c ? c->size : 0;
}

int ReadDescriptionBytes(DescriptionDatabase& database, DescriptionFile file, std::int64_t offset, std::size_t count,
                         void* out) {
  const int code = ReadCached(database, file, offset, count, out);
  // Passes on only success and "not open"; other codes become the one disk read error.
  return code == 0 || code == platform::IoFileNotOpen ? code : platform::IoDiskReadError;
}

int ReadDescriptionRecord(DescriptionDatabase& database, DescriptionFile file, std::int64_t offset, std::size_t count,
                          void* out) {
  return ReadCached(database, file, offset, count, out);
}

void ShowDescriptionWarning(Conversion& conversion, int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  DescriptionDatabase& d = conversion.database;
  if (d.warningsSerial != d.ModFile.openSerial) {
    d.warningsSerial = d.ModFile.openSerial;
    d.shownWarnings.clear();
  }
  // The text is part of the key, so the same warning about another record or file name is still
  // shown.
  std::string key = std::to_string(messageNumber) + ' ' + std::to_string(code) + ' ' + text.str();
  if (!d.shownWarnings.insert(key).second) return;
  Warn(conversion, messageNumber, code, text);
}

void ForgetDescriptionWarnings(DescriptionDatabase& database) {
  database.warningsSerial = database.ModFile.openSerial;
  database.shownWarnings.clear();
}

}  // namespace decoding
