/*
 * Opens and closes the files a conversion reads its descriptions from, and turns their fixed-size
 * index and name records into values. Opening goes in stages: the version file must give an
 * acceptable major version, then the six binary files must exist and open, and last come the
 * optional name files. A failure in the first two stages gives one warning and closes everything
 * again, while a name file that fails costs only its names. Index and name reads go through
 * ReadDescriptionRecord, at record number times record size.
 */
#include "decoding/description_database.h"

#include <string>

#include "decoding/conversion.h"
#include "decoding/description_reads.h"
#include "decoding/warnings.h"
#include "descdb/records.h"
#include "platform/io_result.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

// Pairs an extension with the database member that holds its file, so that one table drives the
// checking, opening and closing.
struct BinaryFile {
  std::string_view extension;
  platform::DosFile DescriptionDatabase::*file;
};

// The order in which they are checked and opened.
constexpr BinaryFile BinaryFiles[] = {
    {".msg", &DescriptionDatabase::MsgFile}, {".bid", &DescriptionDatabase::BidFile},
    {".mod", &DescriptionDatabase::ModFile}, {".sem", &DescriptionDatabase::SemFile},
    {".syn", &DescriptionDatabase::SynFile}, {".usb", &DescriptionDatabase::UsbFile},
};

// Compared with the major part alone: 2.0 passes, 1.9 is too old.
constexpr std::uint16_t MinimumVersion = 2;

toolkit::ShortString BaseName(const Conversion& c, std::string_view extension) {
  return c.database.names.ModeFileName + extension;
}

void Tell(Conversion& c, int message, int code, const toolkit::ShortString& text) {
  Warn(c, message, static_cast<std::uint16_t>(code), text);
}

// Accepts a file that was never opened, so a half-finished opening can be undone by closing all of
// them. The I/O result is cleared so that a later operation does not report what the close left
// behind.
void CloseFile(platform::DosFile& file) {
  if (platform::FileIsOpen(file)) platform::FileClose(file);
  platform::ClearIoResult();
}

// Opens a description file read-only. Its read errors come back as values, so that an
// unreadable record is a warning and not the end of the program.
bool OpenForReading(platform::DosFile& file, std::string_view name, int& code) {
  // A result left by an earlier operation would otherwise be reported as the error of this open.
  platform::ClearIoResult();
  if (!platform::FileOpenRead(file, name, platform::IoErrors::Returned)) {
    code = platform::IoResult();
    // The caller shows this code in a warning, so a failed open must not come back with 0, which
    // means success elsewhere.
    if (code == 0) code = platform::IoFileNotFound;
    return false;
  }
  return true;
}

}  // namespace

// Strips the line from the front, one part at a time. "Version = VERSION 3.1" becomes "= VERSION
// 3.1", then "VERSION 3.1", "3.1" and finally "3", so major is 3. Upper-casing at the start lets
// the words match in any case.
bool VersionOfLine(std::string_view text, std::uint16_t& major) {
  toolkit::ShortString line(text);
  toolkit::TrimSpaces(line);
  toolkit::UpperCaseInPlace(line);
  constexpr std::string_view Word = "VERSION";
  if (line.view().substr(0, Word.size()) != Word) return false;
  line.Delete(1, Word.size());
  toolkit::TrimSpaces(line);
  if (line.empty() || line.At(1) != '=') return false;
  line.Delete(1, 1);
  toolkit::TrimSpaces(line);
  if (line.view().substr(0, Word.size()) != Word) return false;
  line.Delete(1, Word.size());
  toolkit::TrimSpaces(line);
  // The index counts from 0, so it equals the number of characters before the dot. Without a dot
  // the whole remainder is the major part.
  const std::size_t dot = line.view().find('.');
  if (dot != std::string_view::npos) line.CutTo(dot);
  return toolkit::ParseDecimalOrHex(line, major);
}

namespace {

enum class VersionCheck { Accepted, TooOld, Missing };

// The first line that parses as a version line decides the outcome; lines before it that do not
// parse are skipped.
VersionCheck CheckVersionFile(platform::DosFile& file) {
  std::string line;
  while (platform::FileReadLine(file, line, toolkit::ShortString::MaxLength)) {  // a read error is fatal in the platform
    std::uint16_t major = 0;
    if (!VersionOfLine(line, major)) continue;
    return major < MinimumVersion ? VersionCheck::TooOld : VersionCheck::Accepted;
  }
  return VersionCheck::Missing;
}

// Looks for all the files before opening the first, so a missing one is reported by name while
// none is open yet. When an open fails, the files opened before it stay open, and
// OpenDescriptionDatabase closes them.
bool OpenBinaryFiles(Conversion& c) {
  for (const BinaryFile& f : BinaryFiles) {
    const toolkit::ShortString name = BaseName(c, f.extension);
    if (!platform::FileExists(name)) {
      Tell(c, WarnPlainError, 0, toolkit::ShortString("The file = " + name.str() + " doesn't exist. Correct in the ALT-T window"));
      return false;
    }
  }
  for (const BinaryFile& f : BinaryFiles) {
    const toolkit::ShortString name = BaseName(c, f.extension);
    int code = 0;
    if (!OpenForReading(c.database.*(f.file), name.view(), code)) {
      Tell(c, WarnOpenError, code, name);
      return false;
    }
  }
  return true;
}

bool OpenVersionChecked(Conversion& c) {
  // Must come first: with an empty base name the checks below would look for a file named just
  // ".ver".
  if (c.database.names.ModeFileName.empty()) {
    Tell(c, WarnPlainError, 0, "No trace file specified. Enter the file name in the ALT-T window");
    return false;
  }
  const toolkit::ShortString versionName = BaseName(c, ".ver");
  if (!platform::FileExists(versionName)) {
    Tell(c, WarnPlainError, 0, toolkit::ShortString("The file = " + versionName.str() + " doesn't exist. Correct in the ALT-T window"));
    return false;
  }
  platform::DosFile versionFile;
  platform::ClearIoResult();
  if (!platform::FileOpenRead(versionFile, versionName.view())) {
    int code = platform::IoResult();
    Tell(c, WarnOpenError, code == 0 ? platform::IoFileNotFound : code, versionName);
    return false;
  }
  const VersionCheck check = CheckVersionFile(versionFile);
  // Closed before the result is judged, so the failure returns below leave nothing open.
  CloseFile(versionFile);
  if (check == VersionCheck::TooOld) {
    Tell(c, WarnPlainError, 0, "The Version of the trace File is too old");
    return false;
  }
  if (check == VersionCheck::Missing) {
    Tell(c, WarnPlainError, 0,
         toolkit::ShortString("The Version file = " + versionName.str() + " didn't contain the correct information"));
    return false;
  }
  return true;
}

// Records count from 0, so with 25-byte records number 2 starts at byte 50. The name takes the
// record at full size, including any padding, and is left as it was when the read fails.
bool ReadName(DescriptionDatabase& database, DescriptionFile file, std::uint16_t number, toolkit::ShortString& name) {
  char record[NameRecordSize];
  if (ReadDescriptionRecord(database, file, std::int64_t{NameRecordSize} * number, sizeof record, record) != 0) return false;
  name = toolkit::ShortString(std::string_view(record, sizeof record));
  return true;
}

}  // namespace

void OpenDescriptionDatabase(Conversion& c) {
  CloseDescriptionDatabase(c.database);
  if (!OpenVersionChecked(c) || !OpenBinaryFiles(c)) {
    CloseDescriptionDatabase(c.database);
    return;
  }
  // Reached only once the required files are open, so a failed opening leaves the previous message
  // in place. Open is set before the name files are tried, because their failure does not close
  // the database.
  ClearTraceMessage(c.message);
  c.database.Open = true;
  OpenNameFiles(c);
}

// Can be called whether or not anything is open. Cached blocks stay in memory; CacheOf discards
// them when it sees the serial of a new opening.
void CloseDescriptionDatabase(DescriptionDatabase& database) {
  for (const BinaryFile& f : BinaryFiles) CloseFile(database.*(f.file));
  CloseNameFiles(database);
  database.Open = false;
}

void OpenNameFiles(Conversion& c) {
  DescriptionDatabase& d = c.database;
  const struct {
    const toolkit::ShortString& name;
    platform::DosFile& file;
  } nameFiles[] = {{d.names.VmiFileName, d.VmiNameFile}, {d.names.BidFileName, d.BidNameFile}};
  for (const auto& n : nameFiles) {
    // A file already open is skipped, so a repeated call opens only what is still closed.
    if (n.name.empty() || platform::FileIsOpen(n.file)) continue;
    int code = 0;
    if (!OpenForReading(n.file, n.name.view(), code)) Tell(c, WarnOpenError, code, n.name);
  }
}

void CloseNameFiles(DescriptionDatabase& database) {
  CloseFile(database.VmiNameFile);
  CloseFile(database.BidNameFile);
}

// The decoded 32-bit entry is split into halves: 12345678h gives Low 5678h and High 1234h. On a
// nonzero result the caller's entry is unchanged.
int ReadMessageIndexEntry(DescriptionDatabase& database, IndexKind kind, std::uint16_t number, MessageIndexEntry& entry) {
  const DescriptionFile file = kind == IndexKind::Message ? DescriptionFile::Messages : DescriptionFile::Userbuffers;
  char bytes[descdb::IndexEntrySize];
  const int code = ReadDescriptionRecord(database, file, std::int64_t{sizeof bytes} * number, sizeof bytes, bytes);
  if (code == 0) {
    const std::uint32_t e = descdb::DecodeIndexEntry(std::string_view(bytes, sizeof bytes));
    entry = {static_cast<std::uint16_t>(e), static_cast<std::uint16_t>(e >> 16)};
  }
  return code;
}

// With 5-byte entries, MBID 3 is read from byte 15. On failure the entry keeps what the caller had
// in it, which for a fresh one is Reference -1, no description.
int ReadMbidIndexEntry(DescriptionDatabase& database, std::uint16_t mbid, MbidIndexEntry& entry) {
  char bytes[descdb::MbidEntrySize];
  const int code = ReadDescriptionRecord(database, DescriptionFile::Mbids, std::int64_t{sizeof bytes} * mbid, sizeof bytes, bytes);
  if (code == 0) {
    const descdb::MbidIndexEntry e = descdb::DecodeMbidIndexEntry(std::string_view(bytes, sizeof bytes));
    entry.Kind = e.kind;
    entry.Reference = e.reference;
  }
  return code;
}

bool ReadVmiName(DescriptionDatabase& database, std::uint16_t vmi, toolkit::ShortString& name) {
  return ReadName(database, DescriptionFile::VmiNames, vmi, name);
}
bool ReadBidName(DescriptionDatabase& database, std::uint16_t mbid, toolkit::ShortString& name) {
  return ReadName(database, DescriptionFile::BidNames, mbid, name);
}

}  // namespace decoding
