#pragma once
// A trace made from the bundled sample's start lines, for tests that decode many messages of
// every kind the sample has.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "toolkit/text_conversions.h"

namespace testtrace {

// The sample's start lines, each followed by data bytes drawn at random (some past any
// description, some runs long enough to wrap), and now and then a user buffer.
inline std::string GeneratedTrace(const std::string& sample, std::size_t messages) {
  std::vector<std::string> startLines;
  for (std::size_t at = 0; at < sample.size();) {
    std::size_t end = sample.find('\n', at);
    if (end == std::string::npos) end = sample.size();
    std::string line = sample.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("    ", 0) == 0 && line.size() > 60) startLines.push_back(line);
    if (line.rfind("MBID_", 0) == 0) startLines.push_back(line);
    at = end + 1;
  }
  std::mt19937 random(22);
  std::string trace;
  for (std::size_t m = 0; m < messages; ++m) {
    trace += startLines[m % startLines.size()] + "\r\n";
    const std::size_t lines = random() % 4;
    for (std::size_t l = 0; l < lines; ++l) {
      trace += "DATA =";
      for (std::size_t b = random() % 40; b > 0; --b) trace += " " + toolkit::ByteToHex2(static_cast<std::uint8_t>(random())).str();
      trace += "\r\n";
    }
    if (random() % 3 == 0) trace += "UBUF = " + toolkit::ByteToHex2(static_cast<std::uint8_t>(random())).str() + " 00 01\r\n";
  }
  return trace;
}

}  // namespace testtrace
