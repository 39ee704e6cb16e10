#include "platform/headless_backend.h"

#include <deque>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/keyboard.h"
#include "platform/memory_blocks.h"

namespace platform {

namespace {

// A key, or (rows >= 0) the terminal changing to that many rows.
struct ScriptItem {
  DosKey key;
  int rows = -1;
};

std::deque<ScriptItem>& Script() {
  static std::deque<ScriptItem> keys;
  return keys;
}
KeyObserver observer = nullptr;
void* observerContext = nullptr;

void Present() {}
bool KeyWaiting() { return !Script().empty(); }
DosKey TakeKey() {
  while (!Script().empty() && Script().front().rows >= 0) {
    const int rows = Script().front().rows;
    Script().pop_front();
    TerminalRowsChanged(rows);
  }
  if (Script().empty()) throw KeysExhausted();
  DosKey k = Script().front().key;
  if (observer) observer(k, observerContext);
  Script().pop_front();
  return k;
}
void RingBell() {}
void Shutdown() {}

[[noreturn]] void ThrowFatal(int code, std::string_view file) { throw FatalIoErrorThrown(code, std::string(file)); }

}  // namespace

void StartHeadless(AdapterProfile profile, std::uint8_t mode) {
  SetBackend(Backend{Present, KeyWaiting, TakeKey, RingBell, Shutdown});
  Script().clear();
  observer = nullptr;
  observerContext = nullptr;
  ResetKeyboard();
  SetTerminalRows(0);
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
  for (char c : text) Script().push_back({DosKey{static_cast<std::uint8_t>(c), 0}});
}
void PushExtended(std::uint8_t scan) { Script().push_back({DosKey{0, scan}}); }
void PushKey(DosKey key) { Script().push_back({key}); }
void PushResize(int rows) { Script().push_back({DosKey{}, rows}); }
std::size_t KeysLeft() { return Script().size(); }

void SetKeyObserver(KeyObserver fn, void* context) {
  observer = fn;
  observerContext = context;
}

std::uint8_t CellChar(int column, int row) {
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
