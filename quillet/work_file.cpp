#include "quillet/work_file.h"

#include "decoding/warnings.h"
#include "platform/io_result.h"

namespace {
constexpr std::size_t FlushSize = 1 << 16;
}  // namespace

void WorkFile::Flush() {
  if (pending_.empty()) return;
  platform::FileWriteText(file_, pending_);  // an error here is fatal in the platform
  pending_.clear();
}

bool WorkFile::Create(int& ioCode) {
  ioCode = 0;
  if (open_) Close();
  pending_.clear();
  platform::ClearIoResult();
  // A fixed name in a directory that may be shared: a link planted there must not be followed.
  if (!platform::FileCreateNoFollow(file_, WorkFileName)) {
    ioCode = platform::IoResult();
    if (ioCode == 0) ioCode = platform::IoFileNotFound;
    return false;
  }
  open_ = true;
  return true;
}

void WorkFile::Write(std::string_view text) {
  if (!open_) return;
  pending_.append(text);
  pending_.append("\r\n");
  if (pending_.size() >= FlushSize) Flush();
}

void WorkFile::Close() {
  if (!open_) return;
  Flush();
  platform::FileClose(file_);
  open_ = false;
  int code = platform::IoResult();
  if (code != 0) platform::FatalIoError(code, WorkFileName);
}

bool WorkFile::StartMessage(decoding::Conversion& conversion) {
  // The engineer pressed M: a work file that cannot be made is told, not passed over.
  int code = 0;
  if (Create(code)) return true;
  decoding::Warn(conversion, decoding::WarnOpenError, static_cast<std::uint16_t>(code), toolkit::ShortString(WorkFileName));
  return false;
}
