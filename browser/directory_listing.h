#pragma once
// The text file the picker shows: one line per directory entry, directories first, each entry
// remembered with the offset of its line so that a chosen line leads back to the real name
// (however long it is, and whatever blanks or line breaks it holds).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_search.h"

namespace browser {

struct ListingEntry {
  std::string name;  // exactly as the directory search gave it
  bool directory = false;
  std::int64_t lineStart = 0;
};

// The lines, without their CR LF.
std::string DirectoryLine(std::string_view name);
std::string FileLine(const platform::SearchRec& rec);

// Writes the listing of mask to fileName and records its entries; false when the file cannot
// be created or written.
bool BuildListing(std::string_view fileName, std::string_view mask, std::vector<ListingEntry>& entries);

// The entry whose line holds the byte at position, nullptr when there is none.
const ListingEntry* EntryAtPosition(const std::vector<ListingEntry>& entries, std::int64_t position);

}  // namespace browser
