/*
 * Runs a child process on a pseudo-terminal and feeds what it writes to a libvterm emulator, whose
 * cells and cursor the tests then query. Start must come first, since the key and screen methods
 * use the emulator it creates. Output is read only inside the waits: WaitUntil calls Pump, which
 * passes the bytes to the emulator, and the other waits are conditions handed to WaitUntil. Input
 * goes the other way through WriteToProgram, which also carries the emulator's own answers. The
 * session's data is kept in one State, shared with the emulator's callbacks by pointer.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace e2e {

struct PtySession::State {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;
  pid_t pid = -1;
  // Once the process is reaped its pid may be given to another one, so Signal and the destructor
  // send nothing when this is set.
  bool ended = false;       // reaped
  ExitStatus status;
  bool outputClosed = false;
  std::string output;
  bool cursorVisible = true;
  bool cursorBlock = true;
  bool altScreen = false;
  int bells = 0;
  std::chrono::steady_clock::time_point lastOutput;
};

namespace {

using Clock = std::chrono::steady_clock;

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* s = static_cast<PtySession::State*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->cursorVisible = value->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: s->altScreen = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: s->cursorBlock = value->number == VTERM_PROP_CURSORSHAPE_BLOCK; break;
    default: break;
  }
  return 1;
}

int Bell(void* user) {
  ++static_cast<PtySession::State*>(user)->bells;
  return 1;
}

// Answers of the emulator (and keys it encodes) go to the program.
void WriteToProgram(const char* bytes, std::size_t length, void* user) {
  auto* s = static_cast<PtySession::State*>(user);
  while (length > 0 && s->master >= 0) {
    const ssize_t written = write(s->master, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// The order of the entries is libvterm's: the property callback is the fourth and the bell the
// fifth. The null ones are events not needed here, because cells are read from the screen when a
// test asks.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr, nullptr, nullptr, SetTermProp, Bell, nullptr, nullptr, nullptr,
};

int ColourIndex(const VTermColor& colour, bool foreground) {
  // This must be tested first: a default colour also carries an indexed or direct value, and would
  // otherwise be reported as that.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct colour: no program here sends one
}

// Never negative, since poll would take a negative time as a wait without end. Less than a
// millisecond counts as 0, because the cast cuts off fractions.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

PtySession::PtySession() : state_(new State) {}

PtySession::~PtySession() {
  if (state_->pid > 0 && !state_->ended) {
    kill(state_->pid, SIGKILL);
    waitpid(state_->pid, nullptr, 0);
  }
  if (state_->master >= 0) close(state_->master);
  if (state_->vt != nullptr) vterm_free(state_->vt);
  delete state_;
}

bool PtySession::Start(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options) {
  State& s = *state_;
  if (s.pid > 0) return false;
  s.vt = vterm_new(options.rows, options.columns);
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, WriteToProgram, &s);
  s.screen = vterm_obtain_screen(s.vt);
  vterm_screen_set_callbacks(s.screen, &ScreenCallbacks, &s);
  // libvterm keeps the alternate buffer only on request; without this a program's switch to it
  // would not be reported through SetTermProp.
  vterm_screen_enable_altscreen(s.screen, 1);
  vterm_screen_reset(s.screen, 1);

  std::vector<std::string> argvStrings;
  argvStrings.push_back(program);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of argvStrings, so that vector must be complete before this loop
  // and must outlive the execv.
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    // From here to execv this is the child. It leaves by _exit, so that the exit handlers and
    // buffered output it copied from the test are not run a second time.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    setenv("TERM", options.term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
    // The program starts as from a login shell, whatever the test runner ignores or blocks.
    for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  s.master = master;
  s.pid = pid;
  // Pump reads until nothing is left; with a blocking descriptor its last read would hang.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  s.lastOutput = Clock::now();
  return true;
}

// Reads what the program wrote within the time; false when nothing came.
bool PtySession::Pump(int timeoutMs) {
  State& s = *state_;
  if (s.outputClosed) return false;
  pollfd p{s.master, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  bool any = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(s.master, buffer, sizeof buffer);
    if (got > 0) {
      s.output.append(buffer, static_cast<std::size_t>(got));
      // This can call WriteToProgram before it returns, for instance when the program asked for
      // the cursor position. A UTF-8 character split between two reads is put together by the
      // emulator.
      vterm_input_write(s.vt, buffer, static_cast<std::size_t>(got));
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || (got < 0 && errno != EAGAIN)) s.outputClosed = true;  // EIO: the program has gone
    break;
  }
  if (any) {
    vterm_screen_flush_damage(s.screen);
    s.lastOutput = Clock::now();
  }
  return any;
}

void PtySession::Send(std::string_view bytes) { WriteToProgram(bytes.data(), bytes.size(), state_); }

void PtySession::SendKey(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(state_->vt, key, modifiers); }

void PtySession::SendChar(char32_t ch, VTermModifier modifiers) {
  vterm_keyboard_unichar(state_->vt, static_cast<std::uint32_t>(ch), modifiers);
}

void PtySession::SendFunctionKey(int number, VTermModifier modifiers) {
  vterm_keyboard_key(state_->vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)), modifiers);
}

bool PtySession::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Pending output is taken in before the condition is tested, so it judges the current screen,
    // and it is tested at least once even with a time-out of 0.
    while (Pump(0)) {
    }
    if (condition()) return true;
    const int left = Remaining(deadline);
    if (left == 0) return false;
    if (state_->outputClosed) {
      usleep(10000);  // nothing more will come; the condition may still be about the exit
    } else {
      // Waits in slices of at most 20 ms, so conditions on time or on the process are tested again
      // without new output: with 150 ms left it waits 20, with 7 left it waits 7.
      Pump(left < 20 ? left : 20);
    }
  }
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitUntil(
      [&] {
        int rows = 0, columns = 0;
        vterm_get_size(state_->vt, &rows, &columns);
        for (int row = 1; row <= rows; ++row) {
          // RowText drops trailing blanks, so a text ending in a blank is found only if something
          // follows it in the row.
          if (RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

bool PtySession::WaitQuiet(int quietMs, int timeoutMs) {
  return WaitUntil(
      [&] { return Clock::now() - state_->lastOutput >= std::chrono::milliseconds(quietMs); }, timeoutMs);
}

bool PtySession::WaitForExit(ExitStatus& status, int timeoutMs) {
  State& s = *state_;
  const bool done = WaitUntil(
      [&] {
        // A later call finds ended set and returns the stored status, as a process can be reaped
        // only once.
        if (!s.ended) {
          int raw = 0;
          if (waitpid(s.pid, &raw, WNOHANG) != s.pid) return false;
          s.ended = true;
          s.status.exited = WIFEXITED(raw);
          s.status.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
          s.status.signalled = WIFSIGNALED(raw);
          s.status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        }
        // The program may have written between the last drain and its end; those bytes are still
        // in the terminal and must reach the screen before a test looks at it.
        while (Pump(0)) {
        }
        return true;
      },
      timeoutMs);
  status = s.status;
  return done;
}

Cell PtySession::CellAt(int column, int row) const {
  Cell cell;
  VTermScreenCell c;
  // The 1-based column and row become libvterm's 0-based position, so column 1, row 1 is {0, 0}; a
  // position outside the screen returns the default blank cell.
  if (vterm_screen_get_cell(state_->screen, VTermPos{row - 1, column - 1}, &c) == 0) return cell;
  cell.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  cell.fg = ColourIndex(c.fg, true);
  cell.bg = ColourIndex(c.bg, false);
  cell.bold = c.attrs.bold != 0;
  cell.blink = c.attrs.blink != 0;
  cell.underline = c.attrs.underline != 0;
  cell.reverse = c.attrs.reverse != 0;
  return cell;
}

std::string PtySession::RowText(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(state_->vt, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    VTermScreenCell c;
    if (vterm_screen_get_cell(state_->screen, VTermPos{row - 1, column - 1}, &c) == 0) break;
    if (c.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide character
    platform::AppendUtf8(text, c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtySession::ScreenText() const {
  int rows = 0, columns = 0;
  vterm_get_size(state_->vt, &rows, &columns);
  std::string text;
  for (int row = 1; row <= rows; ++row) text += RowText(row) + "\n";
  return text;
}

int PtySession::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.col + 1;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.row + 1;
}

bool PtySession::CursorVisible() const { return state_->cursorVisible; }
bool PtySession::CursorBlock() const { return state_->cursorBlock; }
bool PtySession::AltScreen() const { return state_->altScreen; }
int PtySession::Bells() const { return state_->bells; }
const std::string& PtySession::Output() const { return state_->output; }

std::string PtySession::Dump() const {
  return "screen (cursor at column " + std::to_string(CursorColumn()) + ", row " + std::to_string(CursorRow()) +
         (CursorVisible() ? "" : ", hidden") + "):\n" + ScreenText();
}

bool PtySession::TerminalModes(struct termios& modes) const {
  return state_->master >= 0 && tcgetattr(state_->master, &modes) == 0;
}

void PtySession::Resize(int columns, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(state_->vt, rows, columns);
  // A changed size makes the kernel send SIGWINCH to the terminal's foreground process group; the
  // emulator already has its new size before any redraw is read.
  ioctl(state_->master, TIOCSWINSZ, &size);
}

void PtySession::Signal(int signal) {
  if (state_->pid > 0 && !state_->ended) kill(state_->pid, signal);
}

pid_t PtySession::Pid() const { return state_->pid; }

}  // namespace e2e
