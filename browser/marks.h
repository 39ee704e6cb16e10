#pragma once
// Marking lines, and writing them to a file or the printer.
#include <cstddef>

#include "browser/browser_state.h"
#include "platform/dos_files.h"
#include "platform/replace_files.h"
#include "toolkit/short_string.h"

namespace browser {

void MarkLine(BrowserState& state);               // L
void ClearMarks(BrowserState& state);             // U, and after every dump
void DumpOrPrint(BrowserState& state, bool toFile);  // D (to a file), P (printer)

// The file or printer a dump writes to. Its I/O errors are not fatal: the writer shows them.
// An overwritten file is replaced only when the whole dump was written to the fresh one.
struct DumpOutput {
  platform::DosFile file;
  bool open = false;
  bool replacing = false;
  platform::FileReplacement replacement;
};

constexpr std::size_t CopyBufferSize = 2048;

// Creates the named file (replace: the fresh file that takes the old one's place); shows the
// open error window on failure.
bool OpenOutputNew(DumpOutput& output, const toolkit::ShortString& name, bool replace = false);
// Writes one block; on a write error or a short write it shows the window, closes the output
// and gives false.
bool WriteOutputBlock(DumpOutput& output, const void* buffer, std::size_t count);

}  // namespace browser
