#pragma once
// The JSON view of a decoded message: one object (one line of JSON Lines) with its start line,
// its trace when a run has several, its header fields, its buffers in hex, the item tree, its warnings and its work-file lines.
// docs/decode.schema.json documents the keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoded_items.h"
#include "decoding/trace_message.h"

std::string MessageJson(std::int64_t startLine, const decoding::TraceMessage& message, const decoding::ItemTree& items,
                        const std::vector<std::string>& lines, const std::string* trace = nullptr);

// A JSON string of text held as code page 437 bytes: each byte as its character in UTF-8 (FFh the
// no-break space), control bytes and the characters JSON reserves escaped; no byte is lost.
void AppendJsonString(std::string& out, std::string_view text);
