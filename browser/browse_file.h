#pragma once
// The paging text browser.
#include <cstdint>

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

// Until quillet's callers name what they use.
#include "browser/browse_program.h"
