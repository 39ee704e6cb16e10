/*
 * Keeps two constant sets of browser settings and a pointer to the one in force, which drawing
 * code reads through CurrentBrowserVariant.
 */
#include "browser/browser_variant.h"

namespace browser {

// Both dump texts are padded with blanks to 28 characters, because ShowStatus starts the key hint
// in column 29 and a shorter text would leave remains of the previous status.
const BrowserVariant BrowseVariant = {
    "1.05",                            // version
    &BrowseKeys,                       // keys
    true,                              // writesCursorColumn
    "*** Dumping/Printing ***    ",    // dumpStatusText
    255,                               // lineSplitLength
    true,                              // matchSetsCursorColumn
    true,                              // appendStartsNewLine
    true,                              // helpListsWordByte
    false,                             // helpListsRecordKeys
};

const BrowserVariant QuilletVariant = {
    "1.04",                            // version
    &QuilletKeys,                      // keys
    false,                             // writesCursorColumn
    "*** Printing ***            ",    // dumpStatusText
    132,                               // lineSplitLength
    false,                             // matchSetsCursorColumn
    false,                             // appendStartsNewLine
    false,                             // helpListsWordByte
    true,                              // helpListsRecordKeys
};

namespace {
// BrowseVariant applies until SetBrowserVariant is called.
const BrowserVariant* current = &BrowseVariant;
}

// Keeps the address, not a copy, so the variant must outlive its use; a temporary would leave the
// pointer dangling.
void SetBrowserVariant(const BrowserVariant& variant) { current = &variant; }
const BrowserVariant& CurrentBrowserVariant() { return *current; }

}  // namespace browser
