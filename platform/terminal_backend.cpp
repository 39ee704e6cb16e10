#include "platform/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/exit_signals.h"
#include "platform/input_watch.h"
#include "platform/io_result.h"
#include "platform/terminal_charset.h"
#include "platform/terminal_keys.h"
#include "platform/video_adapter.h"

namespace platform {
namespace {

enum class Colours { None, Eight, Sixteen };

struct Look {
  std::uint8_t fg, bg;  // PC colours 0-15 and 0-7
  attr_t extra;         // blink, underline
};

struct TerminalState {
  bool active = false;
  SCREEN* screen = nullptr;
  Colours colours = Colours::None;
  short pairOf[16][8] = {};  // 0: not allocated yet
  short nextPair = 1;

  // What the terminal shows, so that only changed cells are sent.
  std::vector<ScreenCell> shown;
  int shownColumns = -1, shownRows = -1, shownLines = -1, shownCols = -1, shownLayoutRows = -1;
  bool relayPending = false;   // resized while the program could not lay its screen out anew
  std::uint32_t shownGeneration = 0;
  bool redrawAll = true;
  bool blankShown = false;     // graphics mode
  bool messageShown = false;   // terminal too small
  int cursorLook = -1;         // 0 hidden, 1 underline, 2 block
  bool utf8 = true;            // false: only 7-bit bytes reach the terminal

  bool drawing = false;         // inside Present: a signal must not draw again
  bool haveKey = false;
  DosKey heldKey;
  std::chrono::steady_clock::time_point lastPresent;

  const char* setCursorStyle = nullptr;    // terminal description's Ss and Se, if any
  const char* resetCursorStyle = nullptr;
  std::terminate_handler previousTerminate = nullptr;
  bool exitHandlerInstalled = false;

  // For a signal that arrives while the program is inside the allocator or the terminal
  // library, where the ordinary way out could wait for ever: the terminal as it was found,
  // and the bytes that leave the full-screen mode.
  termios original = {};
  bool haveOriginal = false;
  char emergencyReset[256] = {};
  std::size_t emergencyLength = 0;
};

TerminalState term;

// PC colour numbers in the terminal library's order.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] == '\0') return nullptr;
  return value;
}

// A monochrome adapter knows only normal, bright, underlined, reverse and invisible.
Look MonochromeLook(std::uint8_t attr) {
  const attr_t blink = (attr & 0x80) ? A_BLINK : 0;
  const std::uint8_t bright = (attr & 0x08) ? 15 : 7;
  if ((attr & 0x77) == 0x00) return Look{0, 0, 0};
  if ((attr & 0x77) == 0x70) return Look{0, 7, blink};
  if ((attr & 0x07) == 0x01) return Look{bright, 0, static_cast<attr_t>(A_UNDERLINE | blink)};
  return Look{bright, 0, blink};
}

short PairFor(int fg, int bg) {
  short& pair = term.pairOf[fg][bg];
  if (pair == 0) {
    if (term.nextPair >= COLOR_PAIRS) return 0;
    const short fore = static_cast<short>(CursesColour[fg & 7] + ((fg & 8) ? 8 : 0));
    init_pair(term.nextPair, fore, CursesColour[bg & 7]);
    pair = term.nextPair++;
  }
  return pair;
}

// A terminal that is not in UTF-8 mode: frames and lines in its own line-drawing set, unless
// that set is made of bytes above 7Fh (as on some consoles); everything else a 7-bit stand-in.
chtype SevenBitCell(std::uint8_t ch) {
  chtype line = 0;
  switch (LineDrawingOf(ch)) {
    case LineGlyph::None: break;
    case LineGlyph::Horizontal: line = ACS_HLINE; break;
    case LineGlyph::Vertical: line = ACS_VLINE; break;
    case LineGlyph::UpperLeft: line = ACS_ULCORNER; break;
    case LineGlyph::UpperRight: line = ACS_URCORNER; break;
    case LineGlyph::LowerLeft: line = ACS_LLCORNER; break;
    case LineGlyph::LowerRight: line = ACS_LRCORNER; break;
    case LineGlyph::TeeFromLeft: line = ACS_LTEE; break;
    case LineGlyph::TeeFromRight: line = ACS_RTEE; break;
    case LineGlyph::TeeDown: line = ACS_TTEE; break;
    case LineGlyph::TeeUp: line = ACS_BTEE; break;
    case LineGlyph::Cross: line = ACS_PLUS; break;
  }
  if (line != 0 && (line & A_CHARTEXT) > 0x20 && (line & A_CHARTEXT) < 0x7F) return line;
  return static_cast<unsigned char>(SevenBitGlyph(ch));
}

void DrawCell(int row, int column, ScreenCell cell, bool monochrome) {
  Look look = monochrome ? MonochromeLook(cell.attr)
                         : Look{static_cast<std::uint8_t>(cell.attr & 0x0F),
                                static_cast<std::uint8_t>((cell.attr >> 4) & 0x07),
                                static_cast<attr_t>((cell.attr & 0x80) ? A_BLINK : 0)};
  attr_t attrs = look.extra;
  short pair = 0;
  switch (term.colours) {
    case Colours::Sixteen:
      pair = PairFor(look.fg, look.bg);
      break;
    case Colours::Eight:
      pair = PairFor(look.fg & 7, look.bg);
      if (look.fg & 8) attrs |= A_BOLD;
      break;
    case Colours::None:
      if (look.bg != 0 && (look.fg & 7) == 0) attrs |= A_REVERSE;
      if (look.fg & 8) attrs |= A_BOLD;
      break;
  }
  // Without colours, text in its own background colour stays as hidden as it was meant to be.
  const bool invisible = term.colours == Colours::None && (look.fg & 7) == look.bg;
  if (!term.utf8) {
    mvaddch(row, column, (invisible ? chtype{' '} : SevenBitCell(cell.ch)) | attrs | COLOR_PAIR(pair));
    return;
  }
  wchar_t text[2] = {invisible ? L' ' : static_cast<wchar_t>(Cp437Glyph(cell.ch)), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attrs, pair, nullptr);
  mvadd_wch(row, column, &shown);
}

void ShowCursor(int look) {
  if (look == term.cursorLook) return;
  term.cursorLook = look;
  if (look == 0) {
    curs_set(0);
    return;
  }
  if (term.setCursorStyle != nullptr) {
    curs_set(1);
    putp(tiparm(term.setCursorStyle, look == 2 ? 1 : 3));  // blinking block, blinking underline
    std::fflush(stdout);  // putp goes through stdio, not through the library's own buffer
  } else {
    curs_set(look == 2 ? 2 : 1);
  }
}

void ShowTooSmall(int columns, int rows) {
  if (term.messageShown) return;
  erase();
  attrset(A_NORMAL);
  const std::string text = "This screen needs " + std::to_string(columns) + " x " + std::to_string(rows) +
                           "; the terminal is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                           ". Enlarge the window, or press Ctrl-C to end.";
  // Word-wrapped, in case the terminal is narrower than the message too.
  int row = 0, column = 0;
  std::size_t at = 0;
  while (at < text.size() && row < LINES) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const int length = static_cast<int>(end - at);
    if (column > 0 && column + length > COLS) {
      ++row;
      column = 0;
    }
    if (row >= LINES) break;
    mvaddnstr(row, column, text.c_str() + at, std::min(length, COLS - column));
    column += length + 1;
    at = end + 1;
  }
  ShowCursor(0);
  refresh();
  term.messageShown = true;
  term.redrawAll = true;
}

void Draw();

void Present() {
  if (!term.active || term.drawing) return;
  term.drawing = true;
  Draw();
  term.drawing = false;
}

void Draw() {
  term.lastPresent = std::chrono::steady_clock::now();
  const AdapterState state = GetAdapterState();
  const int layoutRows = ShownRows();
  if (state.columns != term.shownColumns || state.rows != term.shownRows || LINES != term.shownLines ||
      COLS != term.shownCols || VideoGeneration() != term.shownGeneration || layoutRows != term.shownLayoutRows) {
    term.redrawAll = true;
    term.blankShown = false;
    term.messageShown = false;
    term.shownColumns = state.columns;
    term.shownRows = state.rows;
    term.shownLines = LINES;
    term.shownCols = COLS;
    term.shownLayoutRows = layoutRows;
    term.shownGeneration = VideoGeneration();
  }
  const std::uint8_t* memory = ActiveVideoMemory();
  const int columns = state.columns;
  if (!state.text || memory == nullptr || columns == 0 || state.rows == 0 ||
      static_cast<std::uint32_t>(columns * state.rows * 2) > VideoMemoryBytes) {
    if (!term.blankShown) {
      erase();
      ShowCursor(0);
      refresh();
      term.blankShown = true;
      term.redrawAll = true;
    }
    return;
  }
  // The screen is laid out on the rows the terminal has, down to a least number of them.
  const int fewest = std::min<int>(state.rows, MinimumShownRows);
  if (COLS < columns || LINES < fewest) {
    ShowTooSmall(columns, fewest);
    return;
  }
  // Until a pending new layout is made, the rows the terminal lacks are left out.
  const int rows = std::min(layoutRows, LINES);
  const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  if (term.redrawAll) {
    erase();
    term.shown.assign(cells, ScreenCell{});
  }
  const bool monochrome = state.mode == 7;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                static_cast<std::size_t>(column);
      const ScreenCell cell{memory[index * 2], memory[index * 2 + 1]};
      ScreenCell& was = term.shown[index];
      if (!term.redrawAll && was.ch == cell.ch && was.attr == cell.attr) continue;
      was = cell;
      DrawCell(row, column, cell, monochrome);
    }
  }
  term.redrawAll = false;

  const int start = state.cursorStart & 0x1F, end = state.cursorEnd & 0x1F;
  const bool visible = (state.cursorStart & 0x20) == 0 && start <= end && state.cursorRow < rows &&
                       state.cursorColumn < columns;
  if (visible) {
    move(state.cursorRow, state.cursorColumn);
    ShowCursor(end - start >= 3 ? 2 : 1);
  } else {
    ShowCursor(0);
  }
  refresh();
}

// The terminal is gone (hung up, input closed): leave as after a hang-up.
[[noreturn]] void TerminalLost() {
  RunShutdownHook();
  std::exit(128 + SIGHUP);
}

// While the screen cannot be shown, a key would answer a dialog the user cannot see: keys are
// dropped then, except Ctrl-C, which ends the program as an interrupt would, but by exit.
bool TakeKey(DosKey key) {
  if (!term.messageShown) return true;
  if (key.ch == 3 && key.scan == 0) {
    RunShutdownHook();
    std::exit(128 + SIGINT);
  }
  return false;
}

// A resize that arrives while the program draws waits in the terminal library until a read is
// interrupted, so the screen would keep its old size until the next key: before waiting for
// one, the terminal's size is looked at here.
void NoticeSizeChange() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);  // queues KEY_RESIZE
}

// The program lays its screen out for the new rows only where it waits for a key: while it
// works (a search polling for Esc) the change is kept for the next wait.
void Resized(bool mayRelay) {
  const bool wasTooSmall = term.messageShown;
  clearok(curscr, TRUE);
  term.redrawAll = true;
  term.messageShown = false;
  term.blankShown = false;
  if (mayRelay) {
    term.relayPending = false;
    TerminalSizeChanged(COLS, LINES);
  } else {
    term.relayPending = true;
  }
  Present();
  // Keys still unread from the time the message showed were typed blind as well.
  if (wasTooSmall && !term.messageShown) DropTypedInput();
}

// Ctrl-Z: the terminal as the shell wants it, the process group stopped as by the terminal's
// own suspend key; on fg the screen comes back as it was.
void Suspend(bool mayRelay) {
  if (term.resetCursorStyle != nullptr) {
    putp(term.resetCursorStyle);
    std::fflush(stdout);
  }
  endwin();
  std::fflush(stdout);
  struct sigaction stop = {}, previous = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &previous);
  sigset_t tstp, was;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &was);
  // Without job control (an orphaned process group) the signal is discarded and nothing stops.
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
  term.cursorLook = -1;
  Resized(mayRelay);
}

constexpr std::uint8_t CtrlZ = 26;
bool IsSuspendKey(const DosKey& key) { return key.ch == CtrlZ; }

// Takes a key that has arrived already, if there is one. mayRelay: the caller waits for a key,
// so a resize may lay the screen out anew at once.
bool TakeArrivedKey(DosKey& key, bool mayRelay) {
  for (;;) {
    switch (ReadTermKey(0, key)) {
      case KeyRead::Key:
        // Ctrl-Z suspends also while the screen is too small to be shown.
        if (IsSuspendKey(key)) {
          Suspend(mayRelay);
          continue;
        }
        if (TakeKey(key)) return true;
        continue;
      case KeyRead::Resized:
        Resized(mayRelay);
        continue;
      case KeyRead::Ignored:
        continue;
      case KeyRead::NoKey:
      case KeyRead::Failed:
        return false;
    }
  }
}

bool KeyWaiting() {
  if (!term.active) return false;
  if (term.haveKey) return true;
  // Long searches poll here; the screen still has to follow them now and then.
  if (std::chrono::steady_clock::now() - term.lastPresent > std::chrono::milliseconds(50)) Present();
  // Asking the terminal costs a system call; the watch knows without one whether to ask.
  if (!InputMayBeWaiting()) return false;
  if (!TakeArrivedKey(term.heldKey, false)) {
    NothingWaiting();
    return false;
  }
  term.haveKey = true;
  return true;
}

// A key typed ahead is taken before the screen is drawn, so that a burst of keys (a held key,
// a paste) is drawn once, at its end; the screen still follows a long burst now and then. The
// watch is left asleep when there is none: waking it for every key would cost more than the look.
bool TypedAhead(DosKey& key) {
  if (!InputMayBeWaiting()) return false;
  if (std::chrono::steady_clock::now() - term.lastPresent > std::chrono::milliseconds(50)) return false;
  return TakeArrivedKey(key, true);
}

DosKey ReadKeyWaiting() {
  if (term.haveKey) {
    term.haveKey = false;
    return term.heldKey;
  }
  if (!term.active) return DosKey{KeyCode::Esc, 0};
  if (term.relayPending) Resized(true);
  DosKey typedAhead;
  if (TypedAhead(typedAhead)) return typedAhead;
  Present();
  int failures = 0;
  for (;;) {
    NoticeSizeChange();
    DosKey key;
    switch (ReadTermKey(-1, key)) {
      case KeyRead::Key:
        if (IsSuspendKey(key)) {
          Suspend(true);
          break;
        }
        if (!TakeKey(key)) break;
        return key;
      case KeyRead::Resized:
        Resized(true);
        break;
      case KeyRead::NoKey:
      case KeyRead::Ignored:
        failures = 0;
        break;
      case KeyRead::Failed:
        if (++failures >= 3) TerminalLost();
        break;
    }
  }
}

bool InputHungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
         (input.revents & POLLIN) == 0;
}

// As ReadKeyWaiting, but for at most the time given; a key that arrives is held for it.
bool WaitForKey(int milliseconds) {
  if (term.haveKey || !term.active) return true;
  if (milliseconds <= 0) return KeyWaiting();
  if (term.relayPending) Resized(true);
  Present();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    NoticeSizeChange();
    // Rounded up: the last part of a millisecond would otherwise be spent asking again and again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    DosKey key;
    switch (ReadTermKey(static_cast<int>(left.count()), key)) {
      case KeyRead::Key:
        if (IsSuspendKey(key)) {
          Suspend(true);
          break;
        }
        if (!TakeKey(key)) break;
        term.heldKey = key;
        term.haveKey = true;
        return true;
      case KeyRead::Resized:
        Resized(true);
        break;
      case KeyRead::NoKey:
        // Back before its time: a signal, or an input that is gone and would answer at once
        // for ever.
        if (std::chrono::steady_clock::now() < deadline && InputHungUp()) TerminalLost();
        break;
      case KeyRead::Ignored:
      case KeyRead::Failed:
        break;
    }
  }
}

void Beep() {
  if (term.active) beep();
}

void Shutdown() {
  if (!term.active) return;
  Present();
  term.active = false;
  StopInputWatch();
  if (term.resetCursorStyle != nullptr) {
    putp(term.resetCursorStyle);
    std::fflush(stdout);
  }
  curs_set(1);
  endwin();
  const std::string& transcript = ConsoleTranscript();
  if (!transcript.empty()) {
    std::string text = TerminalText(transcript);
    if (text.back() != '\n') text += '\n';
    std::fputs(text.c_str(), stdout);
  }
  std::fflush(stdout);
  UseNullBackend();
}

// Only calls that are safe in a signal handler: the ordinary restore is stuck.
void EmergencyRestore() {
  if (term.emergencyLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, term.emergencyReset, term.emergencyLength);
    (void)ignored;
  }
  if (term.haveOriginal) tcsetattr(STDIN_FILENO, TCSADRAIN, &term.original);
}

void AppendEmergency(const char* capability) {
  const char* value = Capability(capability);
  if (value == nullptr) return;
  const std::size_t length = std::strlen(value);
  // Padding and parameters are for the library; plain strings are all that is wanted here.
  if (std::strchr(value, '$') != nullptr || std::strchr(value, '%') != nullptr) return;
  if (term.emergencyLength + length >= sizeof term.emergencyReset) return;
  std::memcpy(term.emergencyReset + term.emergencyLength, value, length);
  term.emergencyLength += length;
}

void OnTerminate() {
  RunShutdownHook();
  if (term.previousTerminate != nullptr) term.previousTerminate();
  std::abort();
}

void OnExit() { RunShutdownHook(); }

// The terminal's character set follows the locale. UTF-8 glyphs need the terminal library in a
// UTF-8 locale, also when --utf8 overrides a locale that is not set; a plain C locale would
// turn them into '?'.
void ChooseCharacters() {
  std::setlocale(LC_CTYPE, "");
  term.utf8 = TerminalTakesUtf8();
  const char* codeset = nl_langinfo(CODESET);
  if (term.utf8 && (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

bool StartTerminal() {
  if (term.active) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("This program needs a terminal: its standard input and output must both be one.\n", stderr);
    return false;
  }
  ChooseCharacters();
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') {
    std::fputs("The terminal type is not set (TERM is empty).\n", stderr);
    return false;
  }
  term.haveOriginal = tcgetattr(STDIN_FILENO, &term.original) == 0;
  // Ours come first, so that the terminal library leaves these signals to us.
  CatchExitSignals();
  term.screen = newterm(nullptr, stdout, stdin);
  if (term.screen == nullptr) {
    std::fprintf(stderr, "The terminal type \"%s\" is unknown here.\n", type);
    return false;
  }
  set_term(term.screen);
  SetTerminalSize(COLS, LINES);
  if (Capability("cup") == nullptr) {
    endwin();
    delscreen(term.screen);
    term.screen = nullptr;
    std::fprintf(stderr, "The terminal type \"%s\" cannot place the cursor; a full-screen terminal is needed.\n", type);
    return false;
  }
  PrepareKeyInput();
  // The library would stop now and then while it updates the screen to look for typed-ahead
  // input; keys typed ahead are taken before drawing instead.
  typeahead(-1);

  term.colours = Colours::None;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
      term.colours = Colours::Sixteen;
    } else if (COLORS >= 8) {
      term.colours = Colours::Eight;
    }
  }
  std::memset(term.pairOf, 0, sizeof term.pairOf);
  term.nextPair = 1;
  term.setCursorStyle = Capability("Ss");
  term.resetCursorStyle = Capability("Se");
  term.emergencyLength = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup", "Se"}) AppendEmergency(capability);
  AddEmergencyCleanup(EmergencyRestore);
  term.cursorLook = -1;
  term.redrawAll = true;
  term.shownColumns = -1;
  term.haveKey = false;
  term.active = true;
  StartInputWatch(STDIN_FILENO);

  Backend backend;
  backend.present = Present;
  backend.keyWaiting = KeyWaiting;
  backend.readKey = ReadKeyWaiting;
  backend.bell = Beep;
  backend.shutdown = Shutdown;
  backend.waitForKey = WaitForKey;
  SetBackend(backend);
  SetShutdownHook(Shutdown);
  term.previousTerminate = std::set_terminate(OnTerminate);
  Present();
  if (!term.exitHandlerInstalled) {
    // What the exit handler uses must outlive it: records made before the handler is installed
    // are destroyed after it has run. Present has just made the adapter's.
    (void)ConsoleTranscript();
    std::atexit(OnExit);
    term.exitHandlerInstalled = true;
  }
  return true;
}

}  // namespace platform
