#pragma once
// The one conversion record the engine's tests decode with, and helpers around it.
#include <cstdint>

#include "decoding/conversion.h"
#include "decoding/description_database.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"

using namespace toolkit;

using namespace decoding;

namespace testconversion {

// On the heap: the record holds the 4096-byte data buffer and the open files.
inline Conversion& Conv() {
  static Conversion* conversion = new Conversion;
  return *conversion;
}

// Closes what the record holds open and makes it as new, with these sinks.
inline void ResetConversion(LineSink* lines, WarningSink* warnings) {
  Conversion& c = Conv();
  CloseDescriptionDatabase(c.database);
  ReleaseTraceFile(c.trace);
  c.message = TraceMessage{};
  c.database = DescriptionDatabase{};
  c.trace = TraceSource{};
  c.budget = DecodeBudget{};
  c.dss1 = Dss1Reading::Specified;
  c.lines = lines;
  c.warnings = warnings;
}

inline void BindTraceFile(const ShortString& name) { Conv().trace.fileName = name; }

// The message at the position decoded with the database open; true when its lines were written.
inline bool DecodeMessageToWorkFile(std::int64_t position) {
  return DecodeMessageAt(Conv(), position) == MessageOutcome::Written;
}

}  // namespace testconversion

using testconversion::BindTraceFile;
using testconversion::Conv;
using testconversion::DecodeMessageToWorkFile;
