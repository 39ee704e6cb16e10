#pragma once
// The message keys N and B: where the messages of the trace start, as M and --decode --all find
// them (a message's own data, user buffer and continuation lines start none).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/record_steps.h"
#include "decoding/conversion.h"

// The starts are found once per trace and kept while its name and size stay the same.
class TraceMessageStarts : public browser::RecordStarts {
 public:
  TraceMessageStarts();
  std::int64_t Step(std::string_view fileName, std::int64_t from, bool forward) override;

 private:
  bool Refresh(std::string_view fileName);

  // Its own record, so that finding the starts leaves the message M converted alone.
  std::unique_ptr<decoding::Conversion> conversion_;
  std::string fileName_;
  std::int64_t size_ = -1;
  std::vector<std::int64_t> starts_;
};

// The start of every message of the trace named fileName, in order; empty when it cannot be read.
std::vector<std::int64_t> FindMessageStarts(decoding::Conversion& conversion, std::string_view fileName);
