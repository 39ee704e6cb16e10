/*
 * Checks how terminal input becomes DOS keys, at two levels. The first tests hand single curses
 * results to the mapping functions. The others write raw bytes into a pipe and let curses decode
 * them under several terminal descriptions, then compare every key that ReadTermKey delivers.
 * Locale, screen and streams are set up in a fixed order for each test and taken down in reverse.
 */
#include "platform/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

using platform::DosKey;
using platform::TermInput;
namespace Scan = platform::Scan;

// A DOS key is either a character with scan 0 or, as Ext makes it, character 0 with a scan code.
// Mixing the two up would still compile, since both take one byte.
constexpr DosKey Ch(std::uint8_t ch) { return DosKey{ch, 0}; }
constexpr DosKey Ext(std::uint8_t scan) { return DosKey{0, scan}; }

// Keys are compared as text, so a failure shows both numbers; to_string prints the bytes as
// numbers and not as characters.
std::string Show(DosKey key) { return "{" + std::to_string(key.ch) + "," + std::to_string(key.scan) + "}"; }

TEST(TerminalKeys, MapsWhatTheLibraryReports) {
  // input pairs a flag with a value, as curses reports either a character or a key code. Close
  // relatives fold into one key: KEY_FIND into Home, shifted Left into Left. Codes from
  // BoundKeyBase upwards carry the scan code in the difference.
  const struct {
    TermInput input;
    bool known;
    DosKey key;
  } cases[] = {
      {{false, 'a'}, true, Ch('a')},
      {{false, 'Z'}, true, Ch('Z')},
      {{false, 13}, true, Ch(13)},
      {{false, 9}, true, Ch(9)},
      {{false, 27}, true, Ch(27)},
      {{false, 3}, true, Ch(3)},            // Ctrl-C is a key, not a signal
      {{false, 8}, true, Ch(8)},
      {{false, 127}, true, Ch(8)},          // DEL from the Backspace key
      {{false, 0}, true, Ext(3)},
      {{false, 0xE9}, true, Ch(130)},       // e acute
      {{false, 0x2554}, true, Ch(201)},
      {{false, 0x20AC}, false, {}},         // no glyph in the code page
      {{false, platform::UnreadableInput}, false, {}},
      {{true, KEY_UP}, true, Ext(Scan::Up)},
      {{true, KEY_DOWN}, true, Ext(Scan::Down)},
      {{true, KEY_LEFT}, true, Ext(Scan::Left)},
      {{true, KEY_RIGHT}, true, Ext(Scan::Right)},
      {{true, KEY_HOME}, true, Ext(Scan::Home)},
      {{true, KEY_END}, true, Ext(Scan::End)},
      {{true, KEY_PPAGE}, true, Ext(Scan::PgUp)},
      {{true, KEY_NPAGE}, true, Ext(Scan::PgDn)},
      {{true, KEY_IC}, true, Ext(Scan::Ins)},
      {{true, KEY_DC}, true, Ext(Scan::Del)},
      {{true, KEY_BTAB}, true, Ext(Scan::ShiftTab)},
      {{true, KEY_F(1)}, true, Ext(Scan::F1)},
      {{true, KEY_F(5)}, true, Ext(Scan::F5)},
      {{true, KEY_F(10)}, true, Ext(Scan::F10)},
      {{true, KEY_F(11)}, false, {}},
      {{true, KEY_BACKSPACE}, true, Ch(8)},
      {{true, KEY_ENTER}, true, Ch(13)},
      {{true, KEY_FIND}, true, Ext(Scan::Home)},
      {{true, KEY_SELECT}, true, Ext(Scan::End)},
      {{true, KEY_SLEFT}, true, Ext(Scan::Left)},
      {{true, KEY_C3}, true, Ext(Scan::PgDn)},
      {{true, platform::BoundKeyBase + Scan::CtrlHome}, true, Ext(Scan::CtrlHome)},
      {{true, platform::BoundKeyBase + Scan::CtrlPgDn}, true, Ext(Scan::CtrlPgDn)},
      {{true, KEY_MOUSE}, false, {}},
      {{true, KEY_RESIZE}, false, {}},
  };
  for (const auto& c : cases) {
    // Starts with values that stand for no expected key, so a mapping that reports success without
    // filling the key in is caught.
    DosKey key{0xEE, 0xEE};
    const bool known = platform::MapTermInput(c.input, key);
    EXPECT_EQ(known, c.known) << (c.input.isKeyCode ? "code " : "char ") << c.input.value;
    if (known && c.known) {
      EXPECT_EQ(Show(key), Show(c.key)) << (c.input.isKeyCode ? "code " : "char ") << c.input.value;
    }
  }
}

// Upper and lower case give the same Alt key. For digits, "[", a second Esc, key codes and
// accented letters the mapping declines, and Esc remains a key by itself.
TEST(TerminalKeys, EscFollowedAtOnceByALetterIsAnAltKey) {
  const struct {
    TermInput next;
    bool alt;
    std::uint8_t scan;
  } cases[] = {
      {{false, 's'}, true, Scan::AltS}, {{false, 'S'}, true, Scan::AltS}, {{false, 'x'}, true, Scan::AltX},
      {{false, 'q'}, true, Scan::AltQ}, {{false, 'm'}, true, Scan::AltM}, {{false, '1'}, false, 0},
      {{false, '['}, false, 0},         {{false, 27}, false, 0},          {{true, KEY_UP}, false, 0},
      {{false, 0xE9}, false, 0},
  };
  for (const auto& c : cases) {
    DosKey key;
    EXPECT_EQ(platform::MapAltInput(c.next, key), c.alt) << c.next.value;
    if (c.alt) {
      EXPECT_EQ(Show(key), Show(Ext(c.scan))) << c.next.value;
    }
  }
}

// The real decoding: bytes as terminals send them, read by the terminal library from a pipe
// under each terminal description.
class TerminalKeySequences : public ::testing::TestWithParam<const char*> {
 protected:
  // Virtual so that a derived fixture can run the same setup under another locale.
  virtual const char* Locale() const { return "C.UTF-8"; }

  void SetUp() override {
    // Copied into a string, because the next setlocale call may overwrite the text this pointer
    // leads to.
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
    // Must come before newterm: curses reads multi-byte characters by the locale in force when it
    // starts.
    ASSERT_NE(std::setlocale(LC_CTYPE, Locale()), nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // From here the stream owns the read end, and fclose closes it. The write end stays a bare
    // descriptor and is closed separately.
    input_ = fdopen(fds[0], "r");
    writeFd_ = fds[1];
    // What curses draws is of no interest here and must not reach the terminal that runs the
    // tests.
    output_ = std::fopen("/dev/null", "w");
    screen_ = newterm(GetParam(), output_, input_);
    ASSERT_NE(screen_, nullptr) << "no terminal description for " << GetParam();
    set_term(screen_);
    platform::PrepareKeyInput();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, so each member may still hold its initial
    // value.
    if (screen_ != nullptr) {
      endwin();
      // The screen uses both streams, so it goes before they are closed.
      delscreen(screen_);
    }
    if (writeFd_ >= 0) close(writeFd_);
    if (input_ != nullptr) std::fclose(input_);
    if (output_ != nullptr) std::fclose(output_);
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }

  // Every key the bytes make, until nothing more is waiting.
  std::vector<DosKey> Decode(const std::string& bytes) {
    // All bytes go in with one write. Whether Esc starts a sequence depends on what follows it at
    // once, so split writes could change the result.
    EXPECT_EQ(write(writeFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::vector<DosKey> keys;
    // The bound keeps a decoder that never reports an empty input from looping for ever. Ignored
    // input uses up a round too.
    for (int reads = 0; reads < 16; ++reads) {
      DosKey key;
      // Only the first read may wait for the bytes to arrive; the later ones take what is already
      // there.
      const platform::KeyRead result = platform::ReadTermKey(reads == 0 ? 1000 : 0, key);
      if (result == platform::KeyRead::Key) {
        keys.push_back(key);
      } else if (result == platform::KeyRead::Ignored) {
        continue;
      } else if (result != platform::KeyRead::NoKey || reads > 0) {
        break;
      }
    }
    return keys;
  }

  std::string savedLocale_;
  FILE* input_ = nullptr;
  FILE* output_ = nullptr;
  int writeFd_ = -1;
  SCREEN* screen_ = nullptr;
};

// Joining the keys into one text checks their order and their number together.
std::string ShowAll(const std::vector<DosKey>& keys) {
  std::string text;
  for (DosKey key : keys) text += Show(key);
  return text;
}

TEST_P(TerminalKeySequences, DecodeIntoDosKeys) {
  // Some literals are split, as in "\x1b" "1", because a hex escape takes in every hex digit after
  // it: unsplit, the 1 would become part of the escape.
  const struct {
    const char* bytes;
    std::vector<DosKey> keys;
  } cases[] = {
      {"a", {Ch('a')}},
      {"\r", {Ch(13)}},
      {"\t", {Ch(9)}},
      {"\x7F", {Ch(8)}},
      {"\x08", {Ch(8)}},
      {"\x03", {Ch(3)}},
      {"\xC3\xA9", {Ch(130)}},
      {"\xE2\x95\x94H", {Ch(201), Ch('H')}},
      // Bytes that begin no character are dropped one by one; what follows them is read anew.
      {"\xFFH", {Ch('H')}},
      {"\xA9\xC3\xA9", {Ch(130)}},
      {"\xC3H", {Ch('H')}},
      {"\xE2\x95\x1b", {Ch(27)}},
      {"\xE2\x95\x1b[A", {Ext(Scan::Up)}},
      {"\x1b\xFF", {Ch(27)}},
      {"\x1b[A", {Ext(Scan::Up)}},
      {"\x1bOA", {Ext(Scan::Up)}},
      {"\x1b[B", {Ext(Scan::Down)}},
      {"\x1bOD", {Ext(Scan::Left)}},
      {"\x1b[C", {Ext(Scan::Right)}},
      {"\x1b[H", {Ext(Scan::Home)}},
      {"\x1b[1~", {Ext(Scan::Home)}},
      {"\x1bOF", {Ext(Scan::End)}},
      {"\x1b[4~", {Ext(Scan::End)}},
      {"\x1b[5~", {Ext(Scan::PgUp)}},
      {"\x1b[6~", {Ext(Scan::PgDn)}},
      {"\x1b[2~", {Ext(Scan::Ins)}},
      {"\x1b[3~", {Ext(Scan::Del)}},
      {"\x1bOP", {Ext(Scan::F1)}},
      {"\x1b[11~", {Ext(Scan::F1)}},
      {"\x1b[[A", {Ext(Scan::F1)}},
      {"\x1bOS", {Ext(Scan::F4)}},
      {"\x1b[15~", {Ext(Scan::F5)}},
      {"\x1b[21~", {Ext(Scan::F10)}},
      {"\x1b[Z", {Ext(Scan::ShiftTab)}},
      {"\x1b[1;5H", {Ext(Scan::CtrlHome)}},
      {"\x1b[1;5F", {Ext(Scan::CtrlEnd)}},
      {"\x1b[1;5D", {Ext(Scan::CtrlLeft)}},
      {"\x1b[1;5C", {Ext(Scan::CtrlRight)}},
      {"\x1b[5;5~", {Ext(Scan::CtrlPgUp)}},
      {"\x1b[6;5~", {Ext(Scan::CtrlPgDn)}},
      {"\x1bx", {Ext(Scan::AltX)}},
      {"\x1bS", {Ext(Scan::AltS)}},
      {"\x1bO", {Ext(Scan::AltO)}},
      {"\x1b", {Ch(27)}},
      {"\x1b\x1b", {Ch(27), Ch(27)}},
      {"\x1b" "1", {Ch(27), Ch('1')}},
      {"\x1b[A\x1b[B", {Ext(Scan::Up), Ext(Scan::Down)}},
      {"\x1b[99;9~b", {Ch('b')}},           // a sequence nobody described leaves no typed text
      {"\x1bO9Xc", {Ch('c')}},
  };
  // All cases share one screen and one pipe, so a byte left over from one case would show up as an
  // extra key in the next.
  for (const auto& c : cases) {
    EXPECT_EQ(ShowAll(Decode(c.bytes)), ShowAll(c.keys)) << "bytes " << ::testing::PrintToString(std::string(c.bytes));
  }
}

// Under the C locale every byte above 7Fh begins no character: a key typed on a UTF-8 terminal
// that the locale cannot read is dropped, and the keys after it arrive.
class TerminalKeySequencesInTheCLocale : public TerminalKeySequences {
 protected:
  // SetUp reaches this through the virtual call, so the locale is in force before the screen is
  // made.
  const char* Locale() const override { return "C"; }
};

TEST_P(TerminalKeySequencesInTheCLocale, DropTheBytesAboveSeventyFhAlone) {
  // Dropped bytes also part an Esc from what comes after them: Esc, C3h, A9h, "q" gives Esc and a
  // plain "q", not Alt-Q.
  const struct {
    const char* bytes;
    std::vector<DosKey> keys;
  } cases[] = {
      {"\xC3\xA9H", {Ch('H')}},
      {"\xC3\xA9mM", {Ch('m'), Ch('M')}},
      {"\xC3\xA9\x1b", {Ch(27)}},
      {"\xC3\xA9\x1b[A", {Ext(Scan::Up)}},
      {"\xC3\xA9\x7F", {Ch(8)}},
      {"\x1b\xC3\xA9q", {Ch(27), Ch('q')}},
      {"\xFF", {}},
      {"a\xE2\x82\xAC" "b", {Ch('a'), Ch('b')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowAll(Decode(c.bytes)), ShowAll(c.keys)) << "bytes " << ::testing::PrintToString(std::string(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeySequencesInTheCLocale, ::testing::Values("xterm-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           // googletest allows only letters, digits and underscores in these
                           // names, so "xterm-256color" becomes "xterm_256color".
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// The same table must hold under every description, although each describes only some of the
// sequences: Up, for one, has to be known both as Esc [ A and as Esc O A.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeySequences,
                         ::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
