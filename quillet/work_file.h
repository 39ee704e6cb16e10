#pragma once
// The work file "zep.w##": the interactive conversion's lines, shown afterwards in a browser.
#include <string>
#include <string_view>

#include "decoding/conversion.h"
#include "platform/dos_files.h"
#include "toolkit/short_string.h"

constexpr std::string_view WorkFileName = "zep.w##";

class WorkFile : public decoding::LineSink {
 public:
  WorkFile() = default;
  ~WorkFile() { Close(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Creates the work file empty (replacing an earlier one) and opens it; a link or anything but a
  // plain file at its name is refused, not written through. On failure returns false and leaves
  // the I/O code in ioCode.
  bool Create(int& ioCode);
  bool IsOpen() const { return open_; }
  // Appends text and CR LF. A write error ends the program (fatal I/O error).
  void Write(std::string_view text);
  void Close();

  // The conversion's lines: the file is created for each message (warning 14 when it cannot be)
  // and closed after it.
  bool StartMessage(decoding::Conversion& conversion) override;
  void Line(std::string_view text) override { Write(text); }
  void EndMessage() override { Close(); }

 private:
  void Flush();

  platform::DosFile file_;
  bool open_ = false;
  std::string pending_;  // lines not yet written; a decode writes many short lines
};
