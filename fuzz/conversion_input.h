#pragma once
// The input of the whole-conversion target: the trace and the description database files in
// one run of bytes, each file after a separator line. A file left out is missing.
#include <array>
#include <optional>
#include <string>
#include <string_view>


namespace conversioninput {

inline constexpr std::string_view Separator = "\n~~QFILE~~\n";

// In the order they stand in the input, under the names the conversion opens.
inline constexpr std::array<std::string_view, 10> FileNames = {
    "trace.txt", "net.ver", "net.msg", "net.bid", "net.mod", "net.sem", "net.syn", "net.usb", "vmi.nam", "bid.nam"};

using Files = std::array<std::optional<std::string>, FileNames.size()>;

inline Files Split(std::string_view input) {
  Files files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t end = input.find(Separator);
    files[i] = std::string(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + Separator.size());
  }
  return files;
}

inline std::string Join(const Files& files) {
  std::string input;
  for (std::size_t i = 0; i < files.size() && files[i]; ++i) {
    if (i > 0) input += Separator;
    input += *files[i];
  }
  return input;
}

}  // namespace conversioninput
