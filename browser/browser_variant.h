#pragma once
// The two builds of the browser differ only in these values; each program picks one at start.
#include <cstdint>

struct BrowserVariant {
  const char* version;            // shown in the help window
  bool homeEndMoveInFile;         // Home/End go to the start/end of the file instead of the columns
  bool ctrlHomeEndKeys;           // Ctrl-Home/Ctrl-End go to the start/end of the file
  bool tabKeys;                   // Tab/Shift-Tab move 8 columns
  bool callerKeysAlways;          // M and K end the browser whatever the options say
  bool wordByteKeys;              // B and W end the browser when the caller keys are on
  bool usesOptions;               // the Options parameter is looked at
  bool writesCursorColumn;        // CursorColumn is written at exit
  const char* dumpStatusText;     // status text while dumping or printing (28 characters)
  std::uint8_t lineSplitLength;   // longest line the index records
  bool matchSetsCursorColumn;     // a search match moves the cursor to the match's column
  bool appendStartsNewLine;       // appending to a dump file writes CR LF first
  bool helpListsWordByte;         // the help window names W/B
};

extern const BrowserVariant BrowseVariant;   // the stand-alone viewer
extern const BrowserVariant QuilletVariant;  // the converter's browser

void SetBrowserVariant(const BrowserVariant& variant);
const BrowserVariant& CurrentBrowserVariant();
