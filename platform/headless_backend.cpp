/*
 * Runs a program without a terminal: a queue of script items stands in for the keyboard, and the
 * screen is read back from the cells in video memory. StartHeadless comes first, since it installs
 * the functions here as the back end and empties the queue; a test then pushes items, and the
 * program's key reads and waits take them off in order. Resizes and idle steps share the queue
 * with the keys, so each happens at its place between two keys. A script that runs out and a fatal
 * I/O error both reach the test as exceptions.
 */
#include "platform/headless_backend.h"

#include <deque>
#include <utility>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/keyboard.h"
#include "platform/memory_blocks.h"

namespace platform {

namespace {

// A key, (rows >= 0) the terminal changing to that many rows (and columns, when they are given),
// or a wait that ends without a key.
struct ScriptItem {
  // Used only when rows is negative and idle is empty.
  DosKey key;
  int rows = -1;
  int columns = -1;
  std::function<void()> idle;
};

std::deque<ScriptItem>& Script() {
  static std::deque<ScriptItem> keys;
  return keys;
}
KeyObserver observer = nullptr;
void* observerContext = nullptr;

void Present() {}
// A resize or idle item at the front counts as well, and is not run here.
bool KeyWaiting() { return !Script().empty(); }
// Runs the items before the next key that a wait would; true when a wait ended without a key.
bool PassItems(bool stopAtIdle) {
  while (!Script().empty() && (Script().front().rows >= 0 || Script().front().idle)) {
    // Taken off the queue before it runs, so idle may push further items without disturbing this
    // one.
    ScriptItem item = std::move(Script().front());
    Script().pop_front();
    if (item.rows >= 0) {
      if (item.columns >= 0) TerminalSizeChanged(item.columns, item.rows);
      else TerminalRowsChanged(item.rows);
      continue;
    }
    item.idle();
    if (stopAtIdle) return true;
  }
  return false;
}
// Waiting for a key that the script will never give would hang the test.
bool WaitForKey(int) {
  // With an idle item and then "a" in the script, the first wait returns false, the second returns
  // true and TakeKey gives "a". The time asked for is ignored.
  if (PassItems(true)) return false;
  if (Script().empty()) throw KeysExhausted();
  return true;
}
DosKey TakeKey() {
  PassItems(false);
  if (Script().empty()) throw KeysExhausted();
  DosKey k = Script().front().key;
  // The key is still in the queue here, so an observer that calls KeysLeft counts it.
  if (observer) observer(k, observerContext);
  Script().pop_front();
  return k;
}
void RingBell() {}
void Shutdown() {}

[[noreturn]] void ThrowFatal(int code, std::string_view file) { throw FatalIoErrorThrown(code, std::string(file)); }

}  // namespace

void StartHeadless(AdapterProfile profile, std::uint8_t mode) {
  SetBackend(Backend{Present, KeyWaiting, TakeKey, RingBell, Shutdown, WaitForKey});
  // The queue and the observer are static and would otherwise carry over from the test before.
  Script().clear();
  observer = nullptr;
  observerContext = nullptr;
  ResetKeyboard();
  SetScreenSizing(ScreenSizing::Modes);
  SetTerminalSize(0, 0);
  InitVideoAdapter(profile, mode);
  InitConsole();
  ResetBellCount();
  ClearConsoleTranscript();
  ResetMemoryCapacity();
  SetWriteFault(WriteFault{});
  SetPrinterCommand("lp");
  SetFatalIoHandler(ThrowFatal);
  ClearIoResult();
}

void PushKeys(std::string_view text) {
  // Each byte becomes one key with scan code 0; an extended key is the reverse, character 0 with
  // its scan code.
  for (char c : text) Script().push_back({DosKey{static_cast<std::uint8_t>(c), 0}, -1, -1, {}});
}
void PushExtended(std::uint8_t scan) { Script().push_back({DosKey{0, scan}, -1, -1, {}}); }
void PushKey(DosKey key) { Script().push_back({key, -1, -1, {}}); }
void PushResize(int rows) { Script().push_back({DosKey{}, rows, -1, {}}); }
void PushResize(int columns, int rows) { Script().push_back({DosKey{}, rows, columns, {}}); }
void PushIdle(std::function<void()> meanwhile) { Script().push_back({DosKey{}, -1, -1, std::move(meanwhile)}); }
std::size_t KeysLeft() { return Script().size(); }

void SetKeyObserver(KeyObserver fn, void* context) {
  observer = fn;
  observerContext = context;
}

std::uint8_t CellChar(int column, int row) {
  // A cell is two bytes, character then attribute; a position without a cell reads as 0.
  const std::uint8_t* cell = CellAt(column, row);
  return cell ? cell[0] : 0;
}

std::uint8_t CellAttr(int column, int row) {
  const std::uint8_t* cell = CellAt(column, row);
  return cell ? cell[1] : 0;
}

std::string RowText(int row) {
  std::string s;
  int columns = GetAdapterState().columns;
  // A cell holding 0 goes in as a NUL character, so the string's length is always the column
  // count.
  for (int c = 1; c <= columns; ++c) s += static_cast<char>(CellChar(c, row));
  return s;
}

std::string ScreenText() {
  std::string s;
  int rows = GetAdapterState().rows;
  for (int r = 1; r <= rows; ++r) s += RowText(r) + "\n";
  return s;
}

}  // namespace platform
