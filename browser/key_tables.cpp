/*
 * Ties key codes to actions in two tables and carries out one key press at a time. ActOnKey looks
 * the key up in the table it is given, runs the bound action and returns true while the browser
 * goes on, false when the key ends it. Whether a key ends it depends on the binding's KeyEnds
 * value, which EndHolds checks against flags in BrowserState. Actions that hand back a line leave
 * it in selectedLine before false is returned.
 */
#include "browser/key_tables.h"

#include "platform/keyboard.h"

namespace browser {

namespace {

namespace Scan = platform::Scan;
namespace KeyCode = platform::KeyCode;

// Scan codes and characters share one range of numbers, so the extended flag has to tell them
// apart: on a PC keyboard Home has scan code 71, which is also the letter G.
constexpr KeyBinding Ext(std::uint8_t scan, KeyAction action) { return {true, scan, action}; }
// Without a third argument the key acts and the browser goes on.
constexpr KeyBinding Key(std::uint8_t ch, KeyAction action, KeyEnds ends = KeyEnds::Never) {
  return {false, ch, action, ends};
}

// The two variants side by side: the same keys in the same order, a comment where a variant
// lacks a key the other has.
constexpr KeyBinding BrowseTable[] = {
    Ext(Scan::F1, Action::Help),
    Ext(Scan::F3, Action::FindNext),
    Ext(Scan::F5, Action::FollowFile),
    Ext(Scan::F9, Action::FindPrevious),
    Ext(Scan::Up, Action::LineUp),
    Ext(Scan::Down, Action::LineDown),
    Ext(Scan::PgUp, Action::PageUp),
    Ext(Scan::PgDn, Action::PageDown),
    Ext(Scan::CtrlHome, Action::FileStart),
    Ext(Scan::CtrlEnd, Action::FileEnd),
    Ext(Scan::Left, Action::ColumnLeft),
    Ext(Scan::Right, Action::ColumnRight),
    Ext(Scan::Home, Action::FirstColumn),
    Ext(Scan::End, Action::LastColumn),
    Ext(Scan::ShiftTab, Action::EightColumnsLeft),
    Key(KeyCode::Tab, Action::EightColumnsRight),
    Key('L', Action::MarkLine),          Key('l', Action::MarkLine),
    Key('U', Action::ClearMarks),        Key('u', Action::ClearMarks),
    Key('H', Action::Help),              Key('h', Action::Help),
    Key('G', Action::GoToLine),          Key('g', Action::GoToLine),
    Key('D', Action::Dump),              Key('d', Action::Dump),
    Key('P', Action::Print),             Key('p', Action::Print),
    Key('S', Action::SearchExactCase),   Key('s', Action::SearchExactCase),
    Key('F', Action::SearchAnyCase),     Key('f', Action::SearchAnyCase),
    Key(KeyCode::Esc, Action::HandBackNothing, KeyEnds::Always),
    Key(KeyCode::Enter, Action::HandBackCursorLine, KeyEnds::WhenEnterSelects),
    Key('M', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    Key('m', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    // N, n: none
    Key('B', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    Key('b', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    Key('W', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    Key('w', Action::HandBackCursorLine, KeyEnds::WhenCallerKeys),
    Key('K', Action::HandBackNothing, KeyEnds::WhenCallerKeys),
    Key('k', Action::HandBackNothing, KeyEnds::WhenCallerKeys),
};

// Letters are listed in both cases because ActOnKey compares codes exactly. Here Home and End go
// to the ends of the file, not of the line, and M and K end the browser whatever callerKeys says.
constexpr KeyBinding QuilletTable[] = {
    Ext(Scan::F1, Action::Help),
    Ext(Scan::F3, Action::FindNext),
    Ext(Scan::F5, Action::FollowFile),
    Ext(Scan::F9, Action::FindPrevious),
    Ext(Scan::Up, Action::LineUp),
    Ext(Scan::Down, Action::LineDown),
    Ext(Scan::PgUp, Action::PageUp),
    Ext(Scan::PgDn, Action::PageDown),
    // Ctrl-Home, Ctrl-End: none
    Ext(Scan::Left, Action::ColumnLeft),
    Ext(Scan::Right, Action::ColumnRight),
    Ext(Scan::Home, Action::FileStart),
    Ext(Scan::End, Action::FileEnd),
    // Shift-Tab, Tab: none
    Key('L', Action::MarkLine),          Key('l', Action::MarkLine),
    Key('U', Action::ClearMarks),        Key('u', Action::ClearMarks),
    Key('H', Action::Help),              Key('h', Action::Help),
    Key('G', Action::GoToLine),          Key('g', Action::GoToLine),
    Key('D', Action::Dump),              Key('d', Action::Dump),
    Key('P', Action::Print),             Key('p', Action::Print),
    Key('S', Action::SearchExactCase),   Key('s', Action::SearchExactCase),
    Key('F', Action::SearchAnyCase),     Key('f', Action::SearchAnyCase),
    Key(KeyCode::Esc, Action::HandBackNothing, KeyEnds::Always),
    Key(KeyCode::Enter, Action::HandBackCursorLine, KeyEnds::WhenEnterSelects),
    Key('M', Action::HandBackCursorLine, KeyEnds::Always),
    Key('m', Action::HandBackCursorLine, KeyEnds::Always),
    // N and B step from message to message; W, w: none.
    Key('N', Action::NextRecord, KeyEnds::WhenRecordKeysEnd),
    Key('n', Action::NextRecord, KeyEnds::WhenRecordKeysEnd),
    Key('B', Action::PreviousRecord, KeyEnds::WhenRecordKeysEnd),
    Key('b', Action::PreviousRecord, KeyEnds::WhenRecordKeysEnd),
    Key('K', Action::HandBackNothing, KeyEnds::Always),
    Key('k', Action::HandBackNothing, KeyEnds::Always),
};

bool EndHolds(const BrowserState& state, KeyEnds ends) {
  switch (ends) {
    case KeyEnds::Never: return false;
    case KeyEnds::Always: return true;
    case KeyEnds::WhenEnterSelects: return state.enterSelects;
    case KeyEnds::WhenCallerKeys: return state.callerKeys;
    case KeyEnds::WhenRecordKeysEnd: return state.recordKeysEnd;
  }
  // A KeyEnds value without a case above counts as not holding, so ActOnKey would swallow its key
  // without running the action.
  return false;
}

}  // namespace

const KeyTable BrowseKeys{BrowseTable};
const KeyTable QuilletKeys{QuilletTable};

bool ActOnKey(const KeyTable& keys, BrowserState& state, std::uint8_t key, bool extended) {
  for (const KeyBinding& binding : keys) {
    // Each path below returns, so the first match decides and a second binding for the same key
    // would have no effect.
    if (binding.extended != extended || binding.key != key) continue;
    if (binding.ends == KeyEnds::Never) {
      binding.action(state);
      return true;
    }
    // For record keys the flag chooses between two effects. With recordKeysEnd false, N runs
    // NextRecord and the browser goes on; with it true, NextRecord is not run, selectedLine is
    // emptied and the browser ends.
    if (binding.ends == KeyEnds::WhenRecordKeysEnd) {
      if (!EndHolds(state, binding.ends)) {
        binding.action(state);
        return true;
      }
      Action::HandBackNothing(state);
      return false;
    }
    // For the remaining conditions a key whose condition fails does nothing at all: K in
    // BrowseTable is ignored while callerKeys is false, and so is Enter while enterSelects is
    // false.
    if (!EndHolds(state, binding.ends)) return true;
    binding.action(state);
    return false;
  }
  // A key without a binding is ignored, such as N with BrowseKeys.
  return true;
}

}  // namespace browser
