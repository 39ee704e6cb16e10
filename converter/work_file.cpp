#include "converter/work_file.h"

#include <cstdint>
#include <string>

#include "platform/dos_files.h"
#include "platform/io_result.h"

namespace {

platform::DosFile workFile;
bool workFileOpen = false;
std::string pending;  // lines not yet written; a decode writes many short lines
constexpr std::size_t FlushSize = 1 << 16;
WorkLineSink lineSink = nullptr;

// Generous enough that no real message comes near them: a 4096-byte buffer decoded bit by bit
// gives some 33,000 lines.
constexpr std::uint32_t LineBudget = 200000;
constexpr std::uint32_t StepBudget = 4000000;
const std::string CutLine = "*** " + std::string(ConversionCutReason) + " ***";

std::uint32_t linesWritten = 0;
std::uint32_t stepsTaken = 0;
bool cut = false;

void Flush() {
  if (pending.empty()) return;
  platform::FileWriteText(workFile, pending);  // an error here is fatal in the platform
  pending.clear();
}

void EmitLine(std::string_view text) {
  if (workFileOpen) {
    pending.append(text);
    pending.append("\r\n");
    if (pending.size() >= FlushSize) Flush();
  }
  if (lineSink) lineSink(text);
}

void Cut() {
  if (cut) return;
  cut = true;
  EmitLine(CutLine);
}

}  // namespace

bool CreateWorkFile(int& ioCode) {
  ioCode = 0;
  if (workFileOpen) CloseWorkFile();
  pending.clear();
  platform::ClearIoResult();
  // A fixed name in a directory that may be shared: a link planted there must not be followed.
  if (!platform::FileCreateNoFollow(workFile, WorkFileName)) {
    ioCode = platform::IoResult();
    if (ioCode == 0) ioCode = platform::IoFileNotFound;
    return false;
  }
  workFileOpen = true;
  return true;
}

bool WorkFileOpen() { return workFileOpen; }

void WriteWorkLine(const ShortString& text) {
  if (cut) return;
  if (++linesWritten > LineBudget) {
    Cut();
    return;
  }
  ChargeDecodeStep();
  if (cut) return;
  EmitLine(text.view());
}

void CloseWorkFile() {
  if (!workFileOpen) return;
  Flush();
  platform::FileClose(workFile);
  workFileOpen = false;
  int code = platform::IoResult();
  if (code != 0) platform::FatalIoError(code, WorkFileName);
}

void SetWorkLineSink(WorkLineSink sink) { lineSink = sink; }

void ResetConversionBudget() {
  linesWritten = 0;
  stepsTaken = 0;
  cut = false;
}

void ChargeDecodeStep() {
  if (cut) return;
  if (++stepsTaken > StepBudget) Cut();
}

bool ConversionCut() { return cut; }
