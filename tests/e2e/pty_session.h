#pragma once
// Runs a program in a pseudo-terminal and reads its screen back, as a user would see it in an
// xterm-like terminal. The program's output goes through a terminal emulator (libvterm), so
// a test sees cells, colours and the cursor, not escape sequences.
//
//   e2e::PtySession s;
//   ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"FILE.TXT"}, {.cwd = dir.path}));
//   ASSERT_TRUE(s.WaitForText("FILE.TXT")) << s.Dump();
//   s.SendKey(VTERM_KEY_DOWN);
//   s.Send("q");
//   e2e::ExitStatus status;
//   ASSERT_TRUE(s.WaitForExit(status));
//
// Every wait has a time-out, so that a test fails instead of hanging; waits poll the
// program's output and return as soon as their condition holds. Rows and columns are
// 1-based, as in the platform's console.
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The program inherits the test's environment with TERM set to `term` and LC_ALL=C.UTF-8;
// `env` entries come last and win.
struct PtyOptions {
  int columns = 80;
  int rows = 25;
  std::string cwd;                // empty: the test's current directory
  std::string term = "xterm-256color";
  std::vector<std::string> env;   // extra NAME=value entries
};

struct Cell {
  char32_t ch = U' ';             // an empty cell reads as a blank
  int fg = -1, bg = -1;           // palette index 0-255; -1 the terminal's default colour
  bool bold = false, blink = false, underline = false, reverse = false;
};

struct ExitStatus {
  bool exited = false;            // ended by exit with `code`
  int code = -1;
  bool signalled = false;         // ended by `signal`
  int signal = 0;
};

constexpr int DefaultTimeoutMs = 5000;

class PtySession {
 public:
  PtySession();
  ~PtySession();  // kills a program still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts the program with these arguments (argv[0] is the program path) in a terminal of
  // that size and type. False when no terminal could be made; a program that cannot be run
  // ends at once with status 127 (126: no such cwd).
  bool Start(const std::string& program, const std::vector<std::string>& args, const PtyOptions& options = {});

  // Input as the terminal sends it: raw bytes, or keys encoded by the emulator in the mode
  // the program set (cursor keys in application mode and so on).
  void Send(std::string_view bytes);
  void SendKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void SendChar(char32_t ch, VTermModifier modifiers = VTERM_MOD_NONE);
  void SendFunctionKey(int number, VTermModifier modifiers = VTERM_MOD_NONE);

  // Waits until the text (UTF-8) appears within one row of the screen.
  bool WaitForText(std::string_view text, int timeoutMs = DefaultTimeoutMs);
  // Waits until the condition holds, reading output meanwhile.
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = DefaultTimeoutMs);
  // Waits until the program has written nothing for quietMs.
  bool WaitQuiet(int quietMs = 150, int timeoutMs = DefaultTimeoutMs);
  // Waits for the program to end; its last output is read first.
  bool WaitForExit(ExitStatus& status, int timeoutMs = DefaultTimeoutMs);

  Cell CellAt(int column, int row) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  std::string ScreenText() const;      // every row, LF after each
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const;
  bool CursorBlock() const;            // false: underline or bar
  bool AltScreen() const;              // the program's full-screen buffer is showing
  int Bells() const;
  const std::string& Output() const;   // every byte the program wrote
  std::string Dump() const;            // the screen and cursor, for failure messages

  // The terminal's line discipline as the program left it (raw or not, echo).
  bool TerminalModes(struct termios& modes) const;

  void Resize(int columns, int rows);
  void Signal(int signal);
  pid_t Pid() const;

  // For the emulator's callbacks.
  struct State;

 private:
  bool Pump(int timeoutMs);
  State* state_;
};

}  // namespace e2e
