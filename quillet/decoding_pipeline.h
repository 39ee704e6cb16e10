#pragma once
// Every message of a trace read in order, converted on several threads at once and written in
// trace order, byte for byte what converting them one after another writes. One reader cuts
// the messages out of the trace as it comes, in batches of their lines; each worker converts a
// batch with a conversion record of its own into output held for it; the writer writes the
// batches in turn. Memory is bounded by the reader's window and the batches under way, not by
// the trace.
#include <cstdint>

#include "quillet/batch_output.h"
#include "quillet/message_filter.h"
#include "quillet/trace_stream.h"

struct PipelineSettings {
  decoding::DescriptionNames names;  // of the description database each worker opens
  decoding::Dss1Reading dss1 = decoding::Dss1Reading::Specified;
  MessageLayout layout;
  MessageFilter filter;
  int threads = 1;          // workers; 1: the reader converts each batch itself
  std::int64_t length = 0;  // what the trace held when it was measured (0: unknown, it cannot shrink)
};

struct PipelineResult {
  bool warned = false;
  std::int64_t converted = 0;
};

// Converts every message the filter selects, as --all does; stops at a description database
// that does not open and, telling it through told, at a trace that became shorter while it was
// read.
PipelineResult DecodeStream(TraceStream& stream, const PipelineSettings& settings, StandardOutputs& outputs,
                            MessageWriter& told);
