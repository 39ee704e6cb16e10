#pragma once
// The description database: seven files of the MODE base name plus the VMI and BID name files,
// open only during one conversion.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "descdb/record_layout.h"
#include "platform/dos_files.h"
#include "toolkit/short_string.h"

namespace decoding {

constexpr int ModeRecordSize = static_cast<int>(descdb::ModeRecordSize);
constexpr int SynonymRecordSize = static_cast<int>(descdb::SynonymRecordSize);
constexpr int NameRecordSize = static_cast<int>(descdb::NameRecordSize);

struct Conversion;

// The names of the files, as the configuration gives them.
struct DescriptionNames {
  toolkit::ShortString ModeFileName;  // base name of the database
  toolkit::ShortString VmiFileName;   // the VMI names; empty: none
  toolkit::ShortString BidFileName;   // the MBID names; empty: none
};

// The blocks read of one description file while it stays open.
struct DescriptionBlocks {
  struct Slot {
    std::int64_t block = -1;
    std::vector<std::uint8_t> bytes;   // the bytes of the block that the file holds
  };
  std::uint64_t serial = 0;   // the opening of the file that the slots belong to
  std::int64_t size = 0;
  std::vector<Slot> slots;
};

struct DescriptionDatabase {
  DescriptionNames names;
  bool Open = false;
  platform::DosFile MsgFile;    // .msg, 4-byte entries
  platform::DosFile BidFile;    // .bid, 5-byte entries
  platform::DosFile ModFile;    // .mod, 109-byte records (mode decoder)
  platform::DosFile SemFile;    // .sem, byte offsets (set elements)
  platform::DosFile SynFile;    // .syn, 87-byte records (synonyms)
  platform::DosFile UsbFile;    // .usb, 4-byte entries
  platform::DosFile VmiNameFile;  // open when configured and openable
  platform::DosFile BidNameFile;
  // In the order of DescriptionFile: .mod, .sem, .syn, .msg, .usb, .bid and the two name files.
  DescriptionBlocks blocks[8];
  std::set<std::string> shownWarnings;   // the description warnings shown for this opening
  std::uint64_t warningsSerial = 0;      // the opening of .mod they belong to
};

struct MessageIndexEntry {
  std::uint16_t Low = 0;
  std::uint16_t High = 0;   // FFFFh marks the special entries
};

struct MbidIndexEntry {
  std::uint8_t Kind = 0;            // 0: set element value; other: mode description
  std::int32_t Reference = -1;      // FFFFFFFFh: no description
};

enum class IndexKind { Message, Userbuffer };

// Shows exactly one warning on failure and leaves the database closed. The description files
// are opened read-only with their read errors as values (FileBlockRead fails with the I/O
// result), so a reader shows warning 13 instead of ending the program.
void OpenDescriptionDatabase(Conversion& conversion);
void CloseDescriptionDatabase(DescriptionDatabase& database);
void OpenNameFiles(Conversion& conversion);
void CloseNameFiles(DescriptionDatabase& database);

// Index reads return the I/O result (0 = read). An entry that lies beyond the end of its file
// gives ioCode IoDiskReadError (100) so callers treat it as an unreadable entry.
int ReadMessageIndexEntry(DescriptionDatabase& database, IndexKind kind, std::uint16_t number, MessageIndexEntry& entry);
int ReadMbidIndexEntry(DescriptionDatabase& database, std::uint16_t mbid, MbidIndexEntry& entry);
// A name counts only when all 25 bytes were read and its file is open.
bool ReadVmiName(DescriptionDatabase& database, std::uint16_t vmi, toolkit::ShortString& name);
bool ReadBidName(DescriptionDatabase& database, std::uint16_t mbid, toolkit::ShortString& name);

// Takes a version line apart: VERSION, "=", VERSION and a number whose major part comes before
// the first "." (decimal, or hexadecimal with a trailing H). False when the line is no version
// line or its number cannot be read.
bool VersionOfLine(std::string_view line, std::uint16_t& major);

}  // namespace decoding
