#pragma once
// Each browser variant's keys: a table from key to action, and which keys end the browser.
#include <cstdint>
#include <span>

#include "browser/browser_state.h"
#include "browser/key_actions.h"

namespace browser {

// When a key ends the browser: never (its action runs and the browser goes on), always, only when
// the caller lets Enter select, or only when the caller turned its keys on. A key whose condition
// does not hold does nothing, except a record key: when the caller does not have it end the
// browser (with nothing handed back), its action runs.
enum class KeyEnds : std::uint8_t { Never, Always, WhenEnterSelects, WhenCallerKeys, WhenRecordKeysEnd };

struct KeyBinding {
  bool extended;      // an extended key, named by its scan code
  std::uint8_t key;   // the character, or the scan code
  KeyAction action;
  KeyEnds ends = KeyEnds::Never;
};

using KeyTable = std::span<const KeyBinding>;

extern const KeyTable BrowseKeys;   // the stand-alone viewer
extern const KeyTable QuilletKeys;  // quillet's trace browser

// Looks the key up in the table and runs its action; false when it ends the browser. A key the
// table does not hold does nothing.
bool ActOnKey(const KeyTable& keys, BrowserState& state, std::uint8_t key, bool extended);

}  // namespace browser
