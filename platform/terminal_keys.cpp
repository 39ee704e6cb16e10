#include "platform/terminal_keys.h"

#include <curses.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <deque>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

struct CodeKey {
  int code;
  DosKey key;
};

constexpr DosKey Ext(std::uint8_t scan) { return DosKey{0, scan}; }

// Shifted keys give the same scan code as on a PC; keypad corners are the keys printed on them.
const CodeKey CodeKeys[] = {
    {KEY_UP, Ext(Scan::Up)},          {KEY_DOWN, Ext(Scan::Down)},
    {KEY_LEFT, Ext(Scan::Left)},      {KEY_RIGHT, Ext(Scan::Right)},
    {KEY_HOME, Ext(Scan::Home)},      {KEY_END, Ext(Scan::End)},
    {KEY_PPAGE, Ext(Scan::PgUp)},     {KEY_NPAGE, Ext(Scan::PgDn)},
    {KEY_IC, Ext(Scan::Ins)},         {KEY_DC, Ext(Scan::Del)},
    {KEY_BTAB, Ext(Scan::ShiftTab)},  {KEY_ENTER, DosKey{KeyCode::Enter, 0}},
    {KEY_BACKSPACE, DosKey{KeyCode::Backspace, 0}},   {KEY_A1, Ext(Scan::Home)},
    {KEY_A3, Ext(Scan::PgUp)},        {KEY_C1, Ext(Scan::End)},
    {KEY_C3, Ext(Scan::PgDn)},        {KEY_FIND, Ext(Scan::Home)},
    {KEY_SELECT, Ext(Scan::End)},     {KEY_BEG, Ext(Scan::Home)},
    {KEY_SHOME, Ext(Scan::Home)},     {KEY_SEND, Ext(Scan::End)},
    {KEY_SLEFT, Ext(Scan::Left)},     {KEY_SRIGHT, Ext(Scan::Right)},
    {KEY_SR, Ext(Scan::Up)},          {KEY_SF, Ext(Scan::Down)},
    {KEY_SPREVIOUS, Ext(Scan::PgUp)}, {KEY_SNEXT, Ext(Scan::PgDn)},
    {KEY_SIC, Ext(Scan::Ins)},        {KEY_SDC, Ext(Scan::Del)},
    {KEY_F(1), Ext(Scan::F1)},        {KEY_F(2), Ext(Scan::F2)},
    {KEY_F(3), Ext(Scan::F3)},        {KEY_F(4), Ext(Scan::F4)},
    {KEY_F(5), Ext(Scan::F5)},        {KEY_F(6), Ext(Scan::F6)},
    {KEY_F(7), Ext(Scan::F7)},        {KEY_F(8), Ext(Scan::F8)},
    {KEY_F(9), Ext(Scan::F9)},        {KEY_F(10), Ext(Scan::F10)},
};

struct SequenceKey {
  std::string_view sequence;
  std::uint8_t scan;
};

// What xterm, rxvt, screen, tmux and the Linux console send, in either cursor key mode.
constexpr SequenceKey CommonSequences[] = {
    {"\x1b[A", Scan::Up},        {"\x1bOA", Scan::Up},
    {"\x1b[B", Scan::Down},      {"\x1bOB", Scan::Down},
    {"\x1b[C", Scan::Right},     {"\x1bOC", Scan::Right},
    {"\x1b[D", Scan::Left},      {"\x1bOD", Scan::Left},
    {"\x1b[H", Scan::Home},      {"\x1bOH", Scan::Home},
    {"\x1b[1~", Scan::Home},     {"\x1b[7~", Scan::Home},
    {"\x1b[F", Scan::End},       {"\x1bOF", Scan::End},
    {"\x1b[4~", Scan::End},      {"\x1b[8~", Scan::End},
    {"\x1b[5~", Scan::PgUp},     {"\x1b[6~", Scan::PgDn},
    {"\x1b[2~", Scan::Ins},      {"\x1b[3~", Scan::Del},
    {"\x1b[Z", Scan::ShiftTab},
    {"\x1bOP", Scan::F1},        {"\x1bOQ", Scan::F2},
    {"\x1bOR", Scan::F3},        {"\x1bOS", Scan::F4},
    {"\x1b[11~", Scan::F1},      {"\x1b[12~", Scan::F2},
    {"\x1b[13~", Scan::F3},      {"\x1b[14~", Scan::F4},
    {"\x1b[[A", Scan::F1},       {"\x1b[[B", Scan::F2},
    {"\x1b[[C", Scan::F3},       {"\x1b[[D", Scan::F4},
    {"\x1b[[E", Scan::F5},       {"\x1b[15~", Scan::F5},
    {"\x1b[17~", Scan::F6},      {"\x1b[18~", Scan::F7},
    {"\x1b[19~", Scan::F8},      {"\x1b[20~", Scan::F9},
    {"\x1b[21~", Scan::F10},
    {"\x1b[1;5H", Scan::CtrlHome}, {"\x1b[7^", Scan::CtrlHome},
    {"\x1b[1;5F", Scan::CtrlEnd},  {"\x1b[8^", Scan::CtrlEnd},
    {"\x1b[1;5D", Scan::CtrlLeft}, {"\x1bOd", Scan::CtrlLeft},
    {"\x1b[1;5C", Scan::CtrlRight}, {"\x1bOc", Scan::CtrlRight},
    {"\x1b[5;5~", Scan::CtrlPgUp}, {"\x1b[5^", Scan::CtrlPgUp},
    {"\x1b[6;5~", Scan::CtrlPgDn}, {"\x1b[6^", Scan::CtrlPgDn},
};

// The terminal description's own names for the Ctrl keys.
constexpr SequenceKey DescribedCtrlKeys[] = {
    {"kHOM5", Scan::CtrlHome}, {"kEND5", Scan::CtrlEnd},  {"kLFT5", Scan::CtrlLeft},
    {"kRIT5", Scan::CtrlRight}, {"kPRV5", Scan::CtrlPgUp}, {"kNXT5", Scan::CtrlPgDn},
};

bool havePending = false;
TermInput pending;

// Reports of the terminal library that were read but are still to be used: the bytes after the
// first of a sequence that makes no character, and a key code that cut a character short.
std::deque<int> heldReports;

// Long enough for the rest of a character sent in one write, as for an escape sequence.
constexpr int CharacterRestMs = 25;

void Bind(const char* sequence, std::uint8_t scan) {
  const int code = key_defined(sequence);
  if (code < 0) return;  // a prefix of another key or the other way round: leave it
  DosKey existing;
  if (code > 0 && MapTermInput(TermInput{true, static_cast<std::uint32_t>(code)}, existing)) return;
  define_key(sequence, static_cast<int>(BoundKeyBase + scan));
}

// One report: a byte of input (0 to FFh) or a key code.
bool ReadReport(int timeoutMs, int& report, bool& failed) {
  failed = false;
  if (!heldReports.empty()) {
    report = heldReports.front();
    heldReports.pop_front();
    return true;
  }
  wtimeout(stdscr, timeoutMs);
  errno = 0;
  report = wgetch(stdscr);
  if (report == ERR) {
    failed = timeoutMs < 0 && errno != EINTR;
    return false;
  }
  return true;
}

// The character that a byte at or above 80h begins in the locale's encoding, with the bytes
// after it. The library's own wide read would take every later byte into a sequence that never
// becomes valid, up to the next key code; here a first byte that begins no character is
// dropped alone and the bytes after it are read again on their own.
std::uint32_t MultibyteCharacter(int first) {
  char bytes[MB_LEN_MAX];
  std::size_t count = 0;
  bytes[count++] = static_cast<char>(first);
  for (;;) {
    std::mbstate_t state{};
    wchar_t ch = 0;
    const std::size_t result = std::mbrtowc(&ch, bytes, count, &state);
    if (result != static_cast<std::size_t>(-1) && result != static_cast<std::size_t>(-2)) {
      return static_cast<std::uint32_t>(ch);
    }
    if (result == static_cast<std::size_t>(-2) && count < sizeof bytes) {
      int next = 0;
      bool failed = false;
      if (ReadReport(CharacterRestMs, next, failed)) {
        if (next >= 0 && next <= 0xFF) {
          bytes[count++] = static_cast<char>(next);
          continue;
        }
        heldReports.push_front(next);
      }
    }
    for (std::size_t i = count; i-- > 1;) heldReports.push_front(static_cast<unsigned char>(bytes[i]));
    return UnreadableInput;
  }
}

bool NextInput(int timeoutMs, TermInput& input, bool& failed) {
  failed = false;
  if (havePending) {
    havePending = false;
    input = pending;
    return true;
  }
  int report = 0;
  if (!ReadReport(timeoutMs, report, failed)) return false;
  if (report > 0xFF) {
    input = TermInput{true, static_cast<std::uint32_t>(report)};
  } else if (report < 0x80) {
    input = TermInput{false, static_cast<std::uint32_t>(report)};
  } else {
    input = TermInput{false, MultibyteCharacter(report)};
  }
  return true;
}

bool IsChar(TermInput input, std::uint32_t ch) { return !input.isKeyCode && input.value == ch; }

// The rest of a sequence the terminal description does not know, so that its bytes do not
// arrive as typed text.
void DropSequence() {
  TermInput input;
  bool failed = false;
  while (NextInput(0, input, failed)) {
    if (input.isKeyCode || input.value < 0x20 || input.value > 0x3F) return;
  }
}

}  // namespace

bool MapTermInput(TermInput input, DosKey& key) {
  if (input.isKeyCode) {
    const std::uint32_t code = input.value;
    if (code >= BoundKeyBase && code < BoundKeyBase + 256) {
      key = Ext(static_cast<std::uint8_t>(code - BoundKeyBase));
      return true;
    }
    for (const CodeKey& entry : CodeKeys) {
      if (code == static_cast<std::uint32_t>(entry.code)) {
        key = entry.key;
        return true;
      }
    }
    return false;
  }
  const std::uint32_t ch = input.value;
  if (ch == 0) {
    key = Ext(3);  // Ctrl-@ as a PC keyboard gives it
  } else if (ch == 127) {
    key = DosKey{KeyCode::Backspace, 0};  // the Backspace key of most terminals
  } else if (ch < 127) {
    key = DosKey{static_cast<std::uint8_t>(ch), 0};
  } else {
    std::uint8_t byte = 0;
    if (!Cp437FromUnicode(static_cast<char32_t>(ch), byte)) return false;
    key = DosKey{byte, 0};
  }
  return true;
}

bool MapAltInput(TermInput next, DosKey& key) {
  if (next.isKeyCode || next.value > 127) return false;
  const std::uint8_t scan = AltLetterScan(static_cast<char>(next.value));
  if (scan == 0) return false;
  key = Ext(scan);
  return true;
}

void PrepareKeyInput() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // Long enough for a sequence sent in one write, short enough that Esc feels immediate.
  set_escdelay(25);
  havePending = false;
  heldReports.clear();
  for (const SequenceKey& entry : DescribedCtrlKeys) {
    const char* sequence = tigetstr(entry.sequence.data());
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1) && sequence[0] != '\0') {
      Bind(sequence, entry.scan);
    }
  }
  for (const SequenceKey& entry : CommonSequences) Bind(entry.sequence.data(), entry.scan);
}

void DropTypedInput() {
  flushinp();
  heldReports.clear();
  havePending = false;
}

KeyRead ReadTermKey(int timeoutMs, DosKey& key) {
  TermInput input;
  bool failed = false;
  if (!NextInput(timeoutMs, input, failed)) return failed ? KeyRead::Failed : KeyRead::NoKey;
  if (input.isKeyCode && input.value == static_cast<std::uint32_t>(KEY_RESIZE)) return KeyRead::Resized;
  if (IsChar(input, 27)) {
    TermInput next;
    if (NextInput(0, next, failed)) {
      if (IsChar(next, '[')) {
        DropSequence();
        return KeyRead::Ignored;
      }
      if (IsChar(next, 'O')) {
        // Alt+O, unless more follows at once: then it is a sequence nobody described.
        TermInput more;
        if (NextInput(0, more, failed)) {
          if (more.value < 0x20 || more.value > 0x3F) return KeyRead::Ignored;
          DropSequence();
          return KeyRead::Ignored;
        }
      }
      if (MapAltInput(next, key)) return KeyRead::Key;
      pending = next;
      havePending = true;
    }
    key = DosKey{KeyCode::Esc, 0};
    return KeyRead::Key;
  }
  return MapTermInput(input, key) ? KeyRead::Key : KeyRead::Ignored;
}

}  // namespace platform
