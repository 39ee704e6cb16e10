#pragma once
// The paging text browser.
#include <cstdint>
#include <string>

#include "browser/browser_state.h"
#include "toolkit/short_string.h"

// Options bit 0: M, B, W and K end the browser.
constexpr std::uint16_t CallerKeys = 0x0001;

// How a BrowseFile call ended: through its key loop (Browsed); early, with nothing shown, because
// the user gave up in the directory picker or the window has no data row (NotShown); or early
// because the file could not be shown: the picker's listing could not be built, the file cannot
// be opened and no picker is allowed, or the index ran out of memory (Failed).
enum class BrowseEnd { Browsed, NotShown, Failed };

BrowseEnd BrowseFile(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                     ShortString& fileName, std::uint8_t allowPicker, std::uint8_t cursorStyle,
                     std::uint8_t enterSelects, ShortString& selectedLine, std::int64_t& cursorLinePos,
                     const ShortString& title, std::uint8_t colourCodes, std::int64_t& topLinePos,
                     std::uint8_t& cursorColumn, std::uint8_t& cursorRow, std::uint8_t& exitKey,
                     std::uint16_t options);

// The view operations the dialogs share.
void Redraw(BrowserState& state);
void ShowStatus(BrowserState& state);
void ShowCursor(BrowserState& state);
void MoveUp(BrowserState& state, std::int64_t n);
void MoveDown(BrowserState& state, std::int64_t n);
void MoveLeft(BrowserState& state, std::int32_t n);
void MoveRight(BrowserState& state, std::int32_t n);
bool IsHighlighted(const BrowserState& state, std::int64_t offset);
ShortString GetCursorLineText(const BrowserState& state);
// The header row's counts, left of the title: "# Lines = " N and "Line # = " 1.
void WriteLineCounts(BrowserState& state);
void CopyRowsToScreen(const BrowserState& state, std::int32_t offset, int firstRow, int lastRow);
ShortString LeadingZerosToBlanks(const ShortString& digits, bool trim);
// A count as plain decimal digits, without leading zeros ("0" for zero), of any size.
ShortString DecimalText(std::int64_t value);

// A command-line name longer than a file name holds would be cut and name something else: the
// name from the current directory is taken when only that fits; empty when neither fits.
std::string CommandLineFileName(const std::string& name);

// The program browse.
int BrowseMain();
