#pragma once
// The two builds of the browser differ only in these values; each program picks one at start.
#include <cstdint>

#include "browser/key_tables.h"

namespace browser {

struct BrowserVariant {
  const char* version;            // shown in the help window
  const KeyTable* keys;           // which key does what, and which keys end the browser
  bool writesCursorColumn;        // CursorColumn is written at exit
  const char* dumpStatusText;     // status text while dumping or printing (28 characters)
  std::uint8_t lineSplitLength;   // longest line the index records
  bool matchSetsCursorColumn;     // a search match moves the cursor to the match's column
  bool appendStartsNewLine;       // appending to a dump file writes CR LF first
  bool helpListsWordByte;         // the help window names W/B
  bool helpListsRecordKeys;       // the help window names N and B, the message keys
};

extern const BrowserVariant BrowseVariant;   // the stand-alone viewer
extern const BrowserVariant QuilletVariant;  // the converter's browser

void SetBrowserVariant(const BrowserVariant& variant);
const BrowserVariant& CurrentBrowserVariant();

}  // namespace browser
