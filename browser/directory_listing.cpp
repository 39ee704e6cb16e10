#include "browser/directory_listing.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "toolkit/text_conversions.h"

namespace browser {

namespace {

constexpr std::size_t NameColumnWidth = 15;
constexpr std::int64_t LargestEightDigitSize = 99'999'999;
// A line the view shows whole (it has 132 columns) and the line index never splits, so that the
// rows on screen and the lines of the index stay one to one.
constexpr std::size_t LongestLine = 130;

// Names on disk are UTF-8 as a rule, the screen shows code page 437: each character becomes its
// glyph's byte, or "?" when the code page has none; bytes that are not UTF-8 stay as they are.
// A line break in a name, or a character whose glyph is a line-break byte, would split the
// line, so it shows as "?" too.
std::string ShownName(std::string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size();) {
    char32_t ch;
    std::size_t start = i;
    if (!platform::DecodeUtf8(name, i, ch)) {
      shown += name[i++];
      continue;
    }
    std::uint8_t byte = '?';
    if (i - start == 1) byte = static_cast<std::uint8_t>(ch);
    else if (!platform::Cp437FromUnicode(ch, byte)) byte = '?';
    // The glyphs of the line-break bytes, too, would split the line.
    if (byte == '\r' || byte == '\n') byte = '?';
    shown += static_cast<char>(byte);
  }
  return shown;
}

// The name column, then the rest of the line. A longer name widens its own line's column; one
// too long to show whole is cut and ends in "~" (the entry still knows the whole name).
std::string ListingLine(std::string_view name, const std::string& rest) {
  std::string shown = ShownName(name);
  std::size_t room = LongestLine - 1 - std::min(rest.size(), LongestLine - 2);
  if (shown.size() > room) {
    shown.resize(room);
    shown.back() = '~';
  }
  shown.resize(std::max(NameColumnWidth, shown.size() + 1), ' ');
  return shown + rest;
}

std::string SizeText(std::int64_t size) {
  if (size < 0) size = 0;
  if (size > LargestEightDigitSize) return std::to_string(size);
  return toolkit::LeadingZerosToBlanks(toolkit::LongToDecimal8(static_cast<std::int32_t>(size)), false).str();
}

// The last digits of the five-digit form.
std::string DigitsOf(std::uint16_t value, std::size_t digits) {
  return toolkit::WordToDecimal5(value).Copy(6 - digits, digits).str();
}

std::string FlagsText(std::uint8_t attr) {
  static constexpr struct {
    std::uint8_t bit;
    const char* text;
  } Flags[] = {
      {platform::AttrReadOnly, "/R"}, {platform::AttrHidden, "/H"},    {platform::AttrSystem, "/S"},
      {platform::AttrVolumeId, "/V"}, {platform::AttrDirectory, "/D"}, {platform::AttrArchive, "/A"},
  };
  std::string text;
  for (const auto& flag : Flags)
    if (attr & flag.bit) text += flag.text;
  return text;
}

struct ListingWriter {
  platform::DosFile file;
  std::vector<ListingEntry>* entries;
  std::int64_t position = 0;
  bool ok = true;

  void Add(std::string_view name, bool directory, const std::string& line) {
    if (!ok) return;
    entries->push_back({std::string(name), directory, position});
    ok = platform::FileWriteLine(file, line);
    if (platform::IoResult() != 0) ok = false;
    position += static_cast<std::int64_t>(line.size()) + 2;
  }
};

}  // namespace

std::string DirectoryLine(std::string_view name) { return ListingLine(name, "<DIR>"); }

std::string FileLine(const platform::SearchRec& rec) {
  const platform::DateTime& when = rec.when;
  return ListingLine(rec.name, SizeText(rec.size) + " " + DigitsOf(when.day, 2) + "/" + DigitsOf(when.month, 2) +
                                   "/" + DigitsOf(when.year, 4) + " " + DigitsOf(when.hour, 2) + ":" +
                                   DigitsOf(when.min, 2) + ":" + DigitsOf(when.sec, 2) + " " + FlagsText(rec.attr));
}

bool BuildListing(std::string_view fileName, std::string_view mask, std::vector<ListingEntry>& entries) {
  entries.clear();
  ListingWriter writer;
  writer.entries = &entries;
  // Each listing is a new file: whatever stands under its name goes first, and nothing is
  // written through a link.
  platform::FileErase(fileName);
  // A failed write is reported as a listing that cannot be built, not as the end of the program.
  if (!platform::FileCreateNew(writer.file, fileName, platform::IoErrors::Returned)) return false;

  // A search error ends its pass quietly.
  platform::SearchRec rec;
  for (int rc = platform::FindFirst(mask, platform::AttrDirectory, rec); rc == 0; rc = platform::FindNext(rec))
    if ((rec.attr & platform::AttrDirectory) && rec.name != ".") writer.Add(rec.name, true, DirectoryLine(rec.name));

  constexpr std::uint8_t FileAttributes = platform::AttrAnyFile & ~platform::AttrDirectory;
  for (int rc = platform::FindFirst(mask, FileAttributes, rec); rc == 0; rc = platform::FindNext(rec))
    if (!(rec.attr & platform::AttrDirectory)) writer.Add(rec.name, false, FileLine(rec));

  platform::FileClose(writer.file);
  platform::ClearIoResult();
  return writer.ok;
}

const ListingEntry* EntryAtPosition(const std::vector<ListingEntry>& entries, std::int64_t position) {
  auto after = std::upper_bound(entries.begin(), entries.end(), position,
                                [](std::int64_t p, const ListingEntry& e) { return p < e.lineStart; });
  if (after == entries.begin()) return nullptr;
  return &*(after - 1);
}

}  // namespace browser
