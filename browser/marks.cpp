/*
 * Keeps one range of marked bytes in the browser state and copies it, or the whole file when
 * nothing is marked, to a file or the printer. A dump asks for a name and any confirmation first,
 * then opens the output, copies block by block, finishes it and clears the marks. The output's
 * open flag tells whether there is still something to close, and its replacing flag chooses
 * between a plain close and completing or abandoning a replacement. A failed write is shown where
 * it happens, and its false result stops the steps after it.
 */
#include "browser/marks.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/replaced_file.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/keyboard.h"
#include "toolkit/line_editor.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

// Corners and colours are in the order Open hands them to the toolkit, so the tables below depend
// on this field order.
struct DialogWindow {
  std::uint8_t left, top, right, bottom;
  std::uint8_t textForeground, textBackground, frameForeground, frameBackground;
  const char* title;
};

constexpr DialogWindow DumpNameWindow{1, 1, 80, 5, 14, 5, 15, 5, "Enter file name"};
constexpr DialogWindow PrinterNameWindow{1, 1, 80, 5, 14, 5, 15, 5, "Enter printer name"};
constexpr DialogWindow WarningWindow{15, 2, 71, 7, 15, 2, 4, 2, "Warning."};
constexpr DialogWindow OpenErrorWindow{3, 3, 70, 8, 14, 4, 4, 2, "Error !"};
constexpr DialogWindow WriteErrorWindow{2, 2, 61, 7, 11, 4, 4, 2, "Error !"};
constexpr DialogWindow DiskFullWindow{2, 3, 61, 6, 11, 4, 4, 2, "Error !"};

constexpr std::uint8_t EndOfFileMark = 26;
constexpr std::uint8_t FormFeed = 12;
// A byte below this starts a colour code, which takes the two bytes after it as well.
constexpr std::uint8_t ColourCodeLimit = 7;
constexpr std::int64_t ColourCodeLength = 3;

void Open(const DialogWindow& w) {
  toolkit::OpenWindow(w.left, w.top, w.right, w.bottom, w.textForeground, w.textBackground, w.frameForeground,
             w.frameBackground, w.title, true);
}

// An extended key arrives as 0 and its scan code; taking the scan code as a character would
// let End (79) answer O or F9 (67) answer C.
std::uint8_t ReadPlainKey() {
  // Both bytes of an extended key are consumed here, and the caller sees just 0, which AskUntil
  // takes for no answer.
  std::uint8_t key = platform::ReadKey();
  if (key == 0) platform::ReadKey();
  return key;
}

// Rings the bell before every key until one of the answers comes, in either case.
char AskUntil(std::string_view answers) {
  for (;;) {
    platform::Bell();
    std::uint8_t key = ReadPlainKey();
    // Only a to z are folded: 'y' (121) becomes 'Y' (89), so answers must be given in capitals.
    char upper = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
    if (key != 0 && answers.find(upper) != std::string_view::npos) return upper;
  }
}

// An extended key ends the wait too: its 0 goes round the loop once and its scan code stops it, so
// no half of the key is left for the next reader.
void WaitForKey() {
  while (platform::ReadKey() == 0) {
  }
}

void ShowOpenError(std::string_view what, const toolkit::ShortString& name) {
  Open(OpenErrorWindow);
  platform::ConsoleWriteLn();
  platform::Bell();
  platform::ConsoleWrite(what);
  platform::ConsoleWriteLn(name.view());
  platform::ConsoleWrite(" Press any key.");
  WaitForKey();
  toolkit::CloseWindow();
}

void ShowWriteError(int e) {
  Open(WriteErrorWindow);
  platform::ConsoleWriteLn();
  platform::ConsoleWrite(" Write error = ");
  platform::ConsoleWrite(std::to_string(e));
  platform::ConsoleWriteLn(" occured. Please correct and try again.");
  platform::ConsoleWrite(" Press any key.");
  WaitForKey();
  toolkit::CloseWindow();
}

// After a failure: what was written stays, except in a fresh file that was to replace an old one.
void CloseOutput(DumpOutput& output) {
  // The flag makes a second call harmless, which DumpOrPrint relies on: it calls this after every
  // copy, finished or failed.
  if (!output.open) return;
  if (output.replacing) platform::AbandonReplace(output.replacement, output.file);
  else platform::FileClose(output.file);
  // The failure has been dealt with by now; a code left behind would be taken for an error of the
  // next operation.
  platform::ClearIoResult();
  output.open = false;
}

// The end of a copy that went well: the last bytes may fail only now (a spooler that gives up,
// a disk that fills when the data reaches it).
void FinishOutput(DumpOutput& output) {
  if (!output.open) return;
  // A plain close gives no result of its own, so it counts as true here and its failure shows only
  // in the I/O result read below.
  const bool ok = output.replacing ? platform::FinishReplace(output.replacement, output.file)
                                   : (platform::FileClose(output.file), true);
  output.open = false;
  // A replacement can fail without leaving a code; the general disk write error then stands in, so
  // that the window never reports error 0.
  if (int e = platform::IoResult() & 0xFF; !ok || e != 0) ShowWriteError(e != 0 ? e : platform::IoDiskWriteError);
}

// Leaves the name empty when the user cancels.
toolkit::ShortString AskName(bool toFile) {
  toolkit::ShortString name = toFile ? toolkit::ShortString() : toolkit::ShortString("PRN");
  Open(toFile ? DumpNameWindow : PrinterNameWindow);
  platform::ConsoleWriteLn();
  platform::ConsoleWriteLn(toFile ? " Enter file name    : " : " Enter Printer name : ");
  std::uint8_t result;
  // Any other key that ends the editing brings the field back with the text typed so far.
  do {
    result = toolkit::EditField(name, 56, 58, 23, 2);
  } while (result != platform::KeyCode::Enter && result != platform::KeyCode::Esc);
  toolkit::CloseWindow();
  // Enter on an empty field gives the same empty name as Esc, and DumpOrPrint stops on either.
  if (result == platform::KeyCode::Esc) return {};
  return name;
}

// The replacing flag keeps its default of false, so a failure later on closes the file with the
// appended part left in it.
bool OpenOutputAppend(DumpOutput& output, const toolkit::ShortString& name) {
  output.file = platform::DosFile{};
  if (!platform::FileOpenReadWrite(output.file, name.view(), platform::IoErrors::Returned)) {
    platform::ClearIoResult();
    ShowOpenError(" Error opening log file -> ", name);
    return false;
  }
  output.open = true;
  std::int64_t size = platform::FileSize(output.file);
  if (size > 0) {
    std::uint8_t lastByte = 0;
    std::size_t got = 0;
    platform::FileSeek(output.file, size - 1);
    platform::FileBlockRead(output.file, &lastByte, 1, got);
    // An end-of-file mark is overwritten, since text after it would lie beyond the marked end:
    // with 100 bytes and a mark as the last, writing starts at offset 99, otherwise at 100.
    platform::FileSeek(output.file, got == 1 && lastByte == EndOfFileMark ? size - 1 : size);
    if (CurrentBrowserVariant().appendStartsNewLine) {
      std::size_t written = 0;
      platform::FileBlockWrite(output.file, "\r\n", 2, written);
    }
  }
  platform::ClearIoResult();
  return true;
}

// Copies the bytes first..last of the browsed file, colour codes left out.
bool CopyRange(BrowserState& state, DumpOutput& output, std::int64_t first, std::int64_t last) {
  std::uint8_t buffer[CopyBufferSize];
  std::int64_t pos = first;
  // Both ends are included. An empty file dumped whole gives 0..-1, so nothing remains and the
  // loop is not entered.
  std::int64_t remaining = last - first + 1;
  bool ok = true;
  platform::FileSeek(state.file, pos);
  while (ok && remaining > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(CopyBufferSize, remaining));
    std::size_t got = 0;
    platform::FileBlockRead(state.file, buffer, want, got);
    if (got == 0) break;  // the file shrank while it was browsed
    std::size_t j = 0;
    while (j < got && buffer[j] >= ColourCodeLimit) ++j;
    if (j < got) {
      ok = WriteOutputBlock(output, buffer, j);
      // The bytes before the code are written and the code is stepped over in the file, not in the
      // buffer, so one that straddles two reads is skipped whole. With 10 bytes to copy from
      // offset 0 and a code at 4, 4 bytes are written, 7 are passed and reading resumes at 7 with
      // 3 left. A code that runs past the end makes the remainder negative, which also ends the
      // loop.
      std::int64_t skipped = static_cast<std::int64_t>(j) + ColourCodeLength;
      remaining -= skipped;
      pos += skipped;
      platform::FileSeek(state.file, pos);
    } else {
      ok = WriteOutputBlock(output, buffer, got);
      remaining -= static_cast<std::int64_t>(got);
      pos += static_cast<std::int64_t>(got);
    }
  }
  return ok;
}

}  // namespace

// The first call marks the cursor's line; later ones move one end of the range. A line ending
// before the range's end moves the start, even inside the range: with 100..299 marked, a line at
// 150..199 leaves 150..299. A line ending after it moves the end, and the last marked line itself
// changes nothing.
void MarkLine(BrowserState& state) {
  if (state.Lines() == 0) return;  // nothing to mark in a file without lines
  LineSpan line = LinePosition(state.index, state.y - 1);
  if (line.length == 0) return;
  std::int64_t first = line.position;
  std::int64_t last = first + line.length - 1;
  if (!state.marksOn) {
    state.marksOn = true;
    state.markFirst = first;
    state.markLast = last;
  } else if (last < state.markLast) {
    state.markFirst = first;
  } else if (last > state.markLast) {
    state.markLast = last;
  }
}

void ClearMarks(BrowserState& state) {
  state.markFirst = state.markLast = 0;
  state.foundFirst = state.foundLast = 0;
  state.marksOn = false;
  state.found = false;
  Redraw(state);
}

bool OpenOutputNew(DumpOutput& output, const toolkit::ShortString& name, bool replace) {
  output.file = platform::DosFile{};
  // Set before anything is written, because closing and finishing go by this flag. If opening
  // fails, open stays false and neither touches the file.
  output.replacing = replace;
  if (replace ? !platform::BeginReplace(output.replacement, output.file, name.view())
              : !platform::FileCreate(output.file, name.view(), platform::IoErrors::Returned)) {
    platform::ClearIoResult();
    ShowOpenError(" Error opening log file -> ", name);
    return false;
  }
  output.open = true;
  return true;
}

bool WriteOutputBlock(DumpOutput& output, const void* buffer, std::size_t count) {
  if (count == 0) return true;  // nothing to write; no zero-length write reaches the file
  // An older code still pending would otherwise be read below as the failure of this write.
  platform::ClearIoResult();
  std::size_t written = 0;
  platform::FileBlockWrite(output.file, buffer, count, written);
  int e = platform::IoResult() & 0xFF;
  if (e != 0) {
    ShowWriteError(e);
    CloseOutput(output);
    return false;
  }
  // Fewer bytes than asked for without an error code means that the disk is full.
  if (written < count) {
    CloseOutput(output);
    Open(DiskFullWindow);
    platform::ConsoleWriteLn();
    platform::ConsoleWriteLn(" Disk full!  Press any key.");
    WaitForKey();
    toolkit::CloseWindow();
    return false;
  }
  return true;
}

void DumpOrPrint(BrowserState& state, bool toFile) {
  toolkit::ShortString name = AskName(toFile);
  if (name.empty()) return;

  // The range is settled before the output is opened, so appending to the browsed file does not
  // make the copy run on into its own output.
  std::int64_t first = state.markFirst;
  std::int64_t last = state.markLast;
  if (!state.marksOn) {
    Open(WarningWindow);
    platform::ConsoleWriteLn();
    platform::ConsoleWriteLn(" No lines were marked !");
    platform::ConsoleWrite(" Do you wish to dump the complete file ( Y/N ) ? ");
    char answer = AskUntil("YN");
    toolkit::CloseWindow();
    // Leaving at one of the questions keeps the marks; once copying has begun they are cleared,
    // whether it succeeds or not.
    if (answer == 'N') return;
    first = 0;
    last = platform::FileSize(state.file) - 1;
  }

  DumpOutput output;
  if (toFile && platform::FileExists(name)) {
    Open(WarningWindow);
    platform::ConsoleWriteLn();
    platform::ConsoleWriteLn(" File already exists !");
    platform::ConsoleWrite(" Do you wish to Overwrite/Cancel/Append ( O/C/A ) ? ");
    char answer = AskUntil("OCA");
    toolkit::CloseWindow();
    if (answer == 'C') return;
    // Overwriting writes to a fresh file, so the browsed file can be its own target and is still
    // read in its old form during the copy.
    if (answer == 'O' ? !OpenOutputNew(output, name, true) : !OpenOutputAppend(output, name)) return;
  } else if (toFile) {
    if (!OpenOutputNew(output, name)) return;
  } else {
    if (!platform::FileCreate(output.file, name.view(), platform::IoErrors::Returned)) {
      platform::ClearIoResult();
      ShowOpenError(" Error opening printer file -> ", name);
      return;
    }
    output.open = true;
  }

  state.statusMode = StatusDumping;
  ShowStatus(state);
  bool ok = CopyRange(state, output, first, last);
  if (!toFile && ok) {
    // Ends the printed page, and is sent only after a complete copy, since a failed one has
    // already closed the output.
    const std::uint8_t formFeed = FormFeed;
    ok = WriteOutputBlock(output, &formFeed, 1);
  }
  // This must come before CloseOutput, which would abandon a replacement that is still open.
  if (ok) FinishOutput(output);
  CloseOutput(output);
  // Overwriting the browsed file itself replaces it: what is shown, and the offsets handed back,
  // must come from the new file.
  if (toFile) FollowReplacedFile(state);
  ClearMarks(state);
  state.statusMode = StatusHelp;
  ShowStatus(state);
}

}  // namespace browser
