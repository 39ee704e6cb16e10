// A whole conversion, headless: the description database and the trace both come from the
// input (conversion_input.h), the message at the trace's first line is decoded into the work
// file in a scratch directory. Whatever the files hold, the conversion ends, within its budget,
// and the work file holds exactly the lines the decoders wrote.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/configuration.h"
#include "decoding/message_decoding.h"
#include "decoding/description_database.h"
#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"
#include "decoding/warnings.h"
#include "quillet/work_file.h"
#include "fuzz/conversion_input.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string written;          // the work file as the lines sent to it make it
std::size_t linesWritten = 0;

void CollectLine(std::string_view line) {
  FUZZ_CHECK(line.size() <= 255);
  written.append(line);
  written.append("\r\n");
  ++linesWritten;
}

void IgnoreWarning(int, std::uint16_t, const ShortString&) {}

// A little above the work file's line budget: its cut line comes on top.
constexpr std::size_t MostLines = 200'001;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  SetWarningSink(IgnoreWarning);
  SetWorkLineSink(CollectLine);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files = conversioninput::Split(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = fuzzsupport::ScratchPath(conversioninput::FileNames[i]);
    if (files[i]) fuzzsupport::WriteScratchFile(path, *files[i]);
    else fuzzsupport::RemoveScratchFile(path);
  }
  const std::string workPath = fuzzsupport::ScratchPath(WorkFileName);
  fuzzsupport::RemoveScratchFile(workPath);

  gConfiguration = Configuration{};
  gConfiguration.ModeFileName = "net";
  gConfiguration.VmiFileName = "vmi.nam";
  gConfiguration.BidFileName = "bid.nam";
  gTraceMessage = TraceMessage{};
  written.clear();
  linesWritten = 0;

  // The work file is written in the current directory; libFuzzer's own paths may be relative.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(workPath).parent_path());
  BindTraceFile("trace.txt");
  OpenDescriptionDatabase();
  if (gDatabase.Open) {
    const bool converted = DecodeMessageToWorkFile(0);
    FUZZ_CHECK(!WorkFileOpen());
    FUZZ_CHECK(linesWritten <= MostLines);
    if (converted) FUZZ_CHECK(fuzzsupport::ReadScratchFile(workPath) == written);
    else FUZZ_CHECK(linesWritten == 0);
    CloseDescriptionDatabase();
  }
  FUZZ_CHECK(!gDatabase.Open);
  std::filesystem::current_path(previous);
  return 0;
}
