// The terminal back end as a user meets it: the screen demo run in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "platform/cp437.h"
#include "support/test_support.h"

namespace {

using e2e::PtySession;

std::string Demo() { return testsupport::ProgramPath("e2e_screen_demo"); }

// The demo with its picture on the screen.
void StartDemo(PtySession& session, e2e::PtyOptions options = {}, std::vector<std::string> args = {}) {
  ASSERT_TRUE(session.Start(Demo(), args, options));
  ASSERT_TRUE(session.WaitForText("Keys:")) << session.Dump();
}

std::string Utf8(char32_t ch) {
  std::string text;
  platform::AppendUtf8(text, ch);
  return text;
}

TEST(TerminalScreen, BytesArriveAsTheirGlyphs) {
  PtySession s;
  StartDemo(s);
  EXPECT_EQ(s.RowText(1), "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557");
  // NUL blank; the escape byte is a left arrow and the "[2J" after it stays text.
  EXPECT_EQ(s.RowText(2), "\u2191\u2193\u2192\u2190A B \u2190[2J");
  std::string low;
  for (int b = 1; b < 32; ++b) low += Utf8(platform::Cp437Glyph(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(s.RowText(3), low + "\u2302 Z");
  EXPECT_NE(s.Output().find("\xE2\x95\x94"), std::string::npos);
}

// A locale that is not UTF-8: not one byte at or above 80h reaches the terminal, where some of
// them would act as control codes. Frames come from the terminal's line-drawing set, the other
// glyphs as 7-bit stand-ins; --utf8 brings the UTF-8 glyphs back.
TEST(TerminalScreen, ALocaleThatIsNotUtf8GetsSevenBitBytesOnly) {
  const struct {
    const char* what;
    std::vector<std::string> env;
  } locales[] = {
      {"LC_ALL=C", {"LC_ALL=C"}},
      {"LANG=C", {"LC_ALL=", "LC_CTYPE=", "LANG=C"}},
      {"LC_ALL=POSIX", {"LC_ALL=POSIX"}},
  };
  for (const auto& locale : locales) {
    SCOPED_TRACE(locale.what);
    PtySession s;
    e2e::PtyOptions options;
    options.env = locale.env;
    StartDemo(s, options);
    ASSERT_TRUE(s.WaitQuiet());
    for (std::size_t i = 0; i < s.Output().size(); ++i)
      ASSERT_LT(static_cast<unsigned char>(s.Output()[i]), 0x80u) << "byte " << i << " of the output";
    // The double frame in the terminal's single lines.
    EXPECT_EQ(s.RowText(1), "\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510");
    EXPECT_EQ(s.RowText(2), "^v><A B <[2J");
    EXPECT_EQ(s.RowText(3), "oo*****#o#oo***><|!PS-|^v><L-^v^ Z");
    s.Send("q");
    ASSERT_TRUE(s.WaitForText("Demo ended normally.")) << s.Dump();
  }
  PtySession forced;
  e2e::PtyOptions options;
  options.env = {"LC_ALL=C"};
  StartDemo(forced, options, {"--utf8"});
  EXPECT_EQ(forced.RowText(1), "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557");
  EXPECT_NE(forced.Output().find("\xE2\x95\x94"), std::string::npos);
}

TEST(TerminalScreen, AttributesBecomeColours) {
  // Row 4 of the demo: "YB" 1Eh, "WR" 4Fh, "BL" 8Eh, "RV" 70h, "UL" 01h.
  struct Want {
    int column;
    int fg, bg;
    bool bold, blink, underline;
  };
  const struct {
    const char* term;
    const char* mode;
    std::vector<Want> cells;
  } cases[] = {
      // 16 colours: the PC's bright colours are palette 8-15 (yellow = bright brown = 11).
      {"xterm-256color", "3",
       {{1, 11, 4, false, false, false}, {4, 15, 1, false, false, false}, {7, 11, 0, false, true, false},
        {10, 0, 7, false, false, false}, {13, 4, 0, false, false, false}}},
      // 8 colours: bright foregrounds are bold.
      {"xterm", "3",
       {{1, 3, 4, true, false, false}, {4, 7, 1, true, false, false}, {7, 3, 0, true, true, false},
        {10, 0, 7, false, false, false}, {13, 4, 0, false, false, false}}},
      {"screen", "3", {{1, 3, 4, true, false, false}, {4, 7, 1, true, false, false}, {7, 3, 0, true, true, false}}},
      {"linux", "3", {{1, 3, 4, true, false, false}, {4, 7, 1, true, false, false}, {7, 3, 0, true, true, false}}},
      // Mode 7 is monochrome: grey or bright on black, reverse, underline.
      {"xterm-256color", "7",
       {{1, 15, 0, false, false, false}, {4, 15, 0, false, false, false}, {7, 15, 0, false, true, false},
        {10, 0, 7, false, false, false}, {13, 7, 0, false, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " mode " + c.mode);
    PtySession s;
    e2e::PtyOptions options;
    options.term = c.term;
    StartDemo(s, options, {"--video-mode", c.mode});
    for (const Want& want : c.cells) {
      SCOPED_TRACE("column " + std::to_string(want.column));
      const e2e::Cell got = s.CellAt(want.column, 4);
      EXPECT_EQ(got.fg, want.fg);
      EXPECT_EQ(got.bg, want.bg);
      EXPECT_EQ(got.bold, want.bold);
      EXPECT_EQ(got.blink, want.blink);
      EXPECT_EQ(got.underline, want.underline);
    }
    // Plain text is light grey on black, not the terminal's own colours.
    EXPECT_EQ(s.CellAt(1, 1).fg, 7);
    EXPECT_EQ(s.CellAt(1, 1).bg, 0);
    EXPECT_EQ(s.RowText(4), "YB WR BL RV UL");
  }
}

TEST(TerminalKeys, KeysArriveAsDosKeys) {
  struct Case {
    const char* name;
    void (*send)(PtySession&);
    const char* echo;
  };
  const Case cases[] = {
      {"Up", [](PtySession& s) { s.SendKey(VTERM_KEY_UP); }, "0 72"},
      {"Down", [](PtySession& s) { s.SendKey(VTERM_KEY_DOWN); }, "0 80"},
      {"F1", [](PtySession& s) { s.SendFunctionKey(1); }, "0 59"},
      {"F10", [](PtySession& s) { s.SendFunctionKey(10); }, "0 68"},
      {"Esc", [](PtySession& s) { s.SendKey(VTERM_KEY_ESCAPE); }, "27 0"},
      {"letter after Esc", [](PtySession& s) { s.SendChar(U'a'); }, "97 0"},
      {"Ctrl-Home", [](PtySession& s) { s.SendKey(VTERM_KEY_HOME, VTERM_MOD_CTRL); }, "0 119"},
      {"Ctrl-End", [](PtySession& s) { s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL); }, "0 117"},
      {"Ctrl-Right", [](PtySession& s) { s.SendKey(VTERM_KEY_RIGHT, VTERM_MOD_CTRL); }, "0 116"},
      {"Home", [](PtySession& s) { s.SendKey(VTERM_KEY_HOME); }, "0 71"},
      {"PgDn", [](PtySession& s) { s.SendKey(VTERM_KEY_PAGEDOWN); }, "0 81"},
      {"Del", [](PtySession& s) { s.SendKey(VTERM_KEY_DEL); }, "0 83"},
      {"Shift-Tab", [](PtySession& s) { s.SendKey(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, "0 15"},
      {"Alt-S", [](PtySession& s) { s.SendChar(U's', VTERM_MOD_ALT); }, "0 31"},
      {"Enter", [](PtySession& s) { s.SendKey(VTERM_KEY_ENTER); }, "13 0"},
      {"Backspace", [](PtySession& s) { s.SendKey(VTERM_KEY_BACKSPACE); }, "8 0"},
      {"Ctrl-C", [](PtySession& s) { s.Send("\x03"); }, "3 0"},
      {"e acute", [](PtySession& s) { s.SendChar(U'\u00E9'); }, "130 0"},
  };
  PtySession s;
  StartDemo(s);
  int count = 0;
  for (const Case& c : cases) {
    c.send(s);
    const std::string echo = "Key #" + std::to_string(++count) + ": " + c.echo;
    ASSERT_TRUE(s.WaitForText(echo)) << c.name << ", expected " << echo << "\n" << s.Dump();
  }
}

// Bytes that make no character of the locale are dropped alone: the keys after them arrive,
// Esc included. Under the C locale a UTF-8 terminal's e acute (C3h A9h) is such a pair.
TEST(TerminalKeys, BytesTheLocaleCannotReadAreDroppedAlone) {
  const struct {
    const char* what;
    std::vector<std::string> env;
    const char* bytes;   // sent in one write
    const char* echo;    // the last key they make
    int keys;            // how many keys they make
  } cases[] = {
      {"LC_ALL=C, e acute", {"LC_ALL=C"}, "\xC3\xA9" "a", "97 0", 1},
      {"LANG=C, e acute", {"LC_ALL=", "LC_CTYPE=", "LANG=C"}, "\xC3\xA9" "a", "97 0", 1},
      {"LC_ALL=POSIX, a byte above 7Fh", {"LC_ALL=POSIX"}, "\xFF" "a", "97 0", 1},
      {"UTF-8, e acute", {}, "\xC3\xA9" "a", "97 0", 2},
      {"UTF-8, a byte that begins no character", {}, "\xFF" "a", "97 0", 1},
      {"UTF-8, a character cut short", {}, "\xC3" "a", "97 0", 1},
      {"UTF-8, a character cut short by Esc", {}, "\xE2\x95" "\x1B" "a", "0 30", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s;
    e2e::PtyOptions options;
    options.env = c.env;
    StartDemo(s, options);
    s.Send(c.bytes);
    ASSERT_TRUE(s.WaitForText("Key #" + std::to_string(c.keys) + ": " + c.echo)) << s.Dump();
    s.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s.WaitForText("Key #" + std::to_string(c.keys + 1) + ": 27 0")) << s.Dump();
    s.Send("b");
    ASSERT_TRUE(s.WaitForText("Key #" + std::to_string(c.keys + 2) + ": 98 0")) << s.Dump();
  }
}

TEST(TerminalKeys, PollingFindsTheKeyAndKeepsIt) {
  PtySession s;
  StartDemo(s);
  s.Send("w");
  ASSERT_TRUE(s.WaitForText("Polling")) << s.Dump();
  s.SendKey(VTERM_KEY_ESCAPE);  // how a long search is stopped
  ASSERT_TRUE(s.WaitForText("Polled")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Key #2: 27 0")) << s.Dump();
}

TEST(TerminalScreen, CursorFollowsTheAdapter) {
  PtySession s;
  StartDemo(s);
  EXPECT_EQ(s.CursorColumn(), 21);
  EXPECT_EQ(s.CursorRow(), 11);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.CursorBlock());
  s.Send("C");
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorBlock(); })) << s.Dump();
  s.Send("c");
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorVisible(); })) << s.Dump();
  s.Send("u");
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && !s.CursorBlock(); })) << s.Dump();
}

TEST(TerminalScreen, BellRings) {
  PtySession s;
  StartDemo(s);
  s.Send("b");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() > 0; })) << s.Dump();
}

TEST(TerminalScreen, TooSmallTerminalIsToldAndRedrawnWhenEnlarged) {
  PtySession s;
  e2e::PtyOptions options;
  options.columns = 70;
  options.rows = 20;
  ASSERT_TRUE(s.Start(Demo(), {}, options));
  // The message wraps at word boundaries in a narrow terminal.
  const std::string message =
      "This screen needs 80 x 24; the terminal is 70 x 20. Enlarge the window, or press Ctrl-C to end.";
  ASSERT_TRUE(s.WaitUntil([&] {
    std::string text = s.ScreenText();
    for (char& ch : text)
      if (ch == '\n') ch = ' ';
    return text.find(message) != std::string::npos;
  })) << s.Dump();
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitForText("Keys:")) << s.Dump();
  EXPECT_EQ(s.RowText(1), "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557");
  EXPECT_EQ(s.ScreenText().find("Enlarge"), std::string::npos) << s.Dump();
}

TEST(TerminalScreen, ModeChangeRedrawsInTheNewSize) {
  PtySession s;
  StartDemo(s);
  s.Send("m");
  ASSERT_TRUE(s.WaitForText("This screen needs 132 x 24; the terminal is 80 x 25.")) << s.Dump();
  s.Resize(132, 43);
  ASSERT_TRUE(s.WaitForText("Keys:")) << s.Dump();
  // The rows may still be arriving.
  EXPECT_TRUE(s.WaitUntil([&] { return s.RowText(2) == "\u2191\u2193\u2192\u2190A B \u2190[2J"; })) << s.Dump();
  // A graphics mode has no text to show.
  s.Send("g");
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == std::string(43, '\n') && !s.CursorVisible(); }))
      << s.Dump();
}

// Every way out leaves the terminal as it was, with the last console lines readable.
TEST(TerminalRestore, EveryWayOutRestoresTheTerminal) {
  const struct {
    const char* name;
    const char* key;   // nullptr: a signal instead
    int signal;
    bool exited;
    int code;          // exit status, or the signal that ended it
    const char* shown; // a line left on the restored screen
  } cases[] = {
      {"normal end", "q", 0, true, 0, "Demo ended normally."},
      {"fatal I/O error", "f", 0, true, 101, "Runtime error 101"},
      {"uncaught exception", "x", 0, false, SIGABRT, "demo exception"},
      {"SIGTERM", nullptr, SIGTERM, false, SIGTERM, "Screen demo started"},
      {"SIGINT", nullptr, SIGINT, false, SIGINT, "Screen demo started"},
      {"SIGHUP", nullptr, SIGHUP, false, SIGHUP, "Screen demo started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s;
    StartDemo(s);
    ASSERT_TRUE(s.AltScreen());
    if (c.key != nullptr) {
      s.Send(c.key);
    } else {
      s.Signal(c.signal);
    }
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    if (c.exited) {
      EXPECT_TRUE(status.exited);
      EXPECT_EQ(status.code, c.code);
    } else {
      EXPECT_TRUE(status.signalled);
      EXPECT_EQ(status.signal, c.code);
    }
    EXPECT_FALSE(s.AltScreen()) << s.Dump();
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.WaitForText(c.shown, 1000)) << s.Dump();
  }
}

TEST(TerminalRestore, NoTerminalIsReportedPlainly) {
  const testsupport::CommandResult result = testsupport::RunCommand(Demo() + " </dev/null");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("needs a terminal"), std::string::npos) << result.err;
}

}  // namespace
