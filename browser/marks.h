#pragma once
// Marking lines, and writing them to a file or the printer.
#include <cstddef>

#include "browser/browser_state.h"
#include "platform/dos_files.h"
#include "toolkit/short_string.h"

void MarkLine(BrowserState& state);               // L
void ClearMarks(BrowserState& state);             // U, and after every dump
void DumpOrPrint(BrowserState& state, bool toFile);  // D (to a file), P (printer)

// The file or printer a dump writes to. Its I/O errors are not fatal: the writer shows them.
struct DumpOutput {
  platform::DosFile file;
  bool open = false;
};

constexpr std::size_t CopyBufferSize = 2048;

// Creates or truncates the named file; shows the open error window on failure.
bool OpenOutputNew(DumpOutput& output, const ShortString& name);
// Writes one block; on a write error or a short write it shows the window, closes the output
// and gives false.
bool WriteOutputBlock(DumpOutput& output, const void* buffer, std::size_t count);
