#include "platform/terminal_charset.h"

#include <langinfo.h>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/cp437.h"

namespace platform {
namespace {

// -1: not yet; 0: 7-bit; 1: UTF-8. Threads that convert at once tell warnings too: the locale is
// asked once, by one of them.
std::atomic<int> decided = -1;
std::mutex deciding;

// Bytes 0 to 31 and 127, then 128 to 255.
constexpr char LowStandIns[] = " oo*****#o#oo***><|!PS-|^v><L-^v";
constexpr char HighStandIns[] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    ".:#|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
static_assert(sizeof LowStandIns == 33 && sizeof HighStandIns == 129);

// Ignores case, hyphens and underscores, so "en_US.UTF-8" is searched as "enus.utf8".
bool NamesUtf8(const char* name) {
  std::string lower;
  for (const char* p = name; *p; ++p)
    if (*p != '-' && *p != '_') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return lower.find("utf8") != std::string::npos;
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied because later setlocale calls may overwrite the string that the pointer refers to.
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  } else {
    // A locale that names UTF-8 but is not installed here still tells what the terminal takes.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      // An empty variable counts as unset; the first one with a value decides, even when it does
      // not name UTF-8.
      if (value != nullptr && value[0] != '\0') {
        utf8 = NamesUtf8(value);
        break;
      }
    }
  }
  // The locale belongs to the whole process, so the caller's setting is put back.
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace

void ForceUtf8Terminal() { decided = 1; }

bool TerminalTakesUtf8() {
  if (decided.load() < 0) {
    const std::lock_guard lock(deciding);
    // Asked again under the lock: another thread may have decided while this one waited.
    if (decided.load() < 0) decided = LocaleIsUtf8() ? 1 : 0;
  }
  return decided.load() == 1;
}

LineGlyph LineDrawingOf(std::uint8_t byte) {
  using L = LineGlyph;
  // B3h to DAh, in order.
  static constexpr LineGlyph Box[] = {
      L::Vertical,    L::TeeFromRight, L::TeeFromRight, L::TeeFromRight, L::UpperRight,  L::UpperRight,
      L::TeeFromRight, L::Vertical,    L::UpperRight,   L::LowerRight,   L::LowerRight,  L::LowerRight,
      L::UpperRight,  L::LowerLeft,    L::TeeUp,        L::TeeDown,      L::TeeFromLeft, L::Horizontal,
      L::Cross,       L::TeeFromLeft,  L::TeeFromLeft,  L::LowerLeft,    L::UpperLeft,   L::TeeUp,
      L::TeeDown,     L::TeeFromLeft,  L::Horizontal,   L::Cross,        L::TeeUp,       L::TeeUp,
      L::TeeDown,     L::TeeDown,      L::LowerLeft,    L::LowerLeft,    L::UpperLeft,   L::UpperLeft,
      L::Cross,       L::Cross,        L::LowerRight,   L::UpperLeft,
  };
  // Counts entries only because a LineGlyph is one byte: 40 of them.
  static_assert(sizeof Box == 0xDA - 0xB3 + 1);
  // C4h, for example, is entry 17, Horizontal.
  return byte >= 0xB3 && byte <= 0xDA ? Box[byte - 0xB3] : L::None;
}

char SevenBitGlyph(std::uint8_t byte) {
  if (byte < 32) return LowStandIns[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return '^';
  return HighStandIns[byte - 128];
}

void AppendTerminalGlyph(std::string& out, std::uint8_t byte) {
  if (TerminalTakesUtf8()) AppendUtf8(out, Cp437Glyph(byte));
  else out += SevenBitGlyph(byte);
}

std::string TerminalText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    // LF is taken out first, as the glyph table would turn byte 10 into a visible character.
    if (byte == '\n') out += '\n';
    else if (byte != '\r' && byte != 8 && byte != 7) AppendTerminalGlyph(out, byte);
  }
  return out;
}

}  // namespace platform
