#include "platform/program_options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/directory_search.h"
#include "platform/terminal_charset.h"

namespace platform {

namespace {

[[noreturn]] void UsageError(const ProgramInfo& info, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, message.c_str(), info.name);
  std::exit(2);
}

// Text that never arrived (a full device, a closed pipe) is a failure, not a success.
[[noreturn]] void ExitAfterOutput(const ProgramInfo& info) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", info.name,
                 error != 0 ? std::strerror(error) : "write error");
    std::exit(1);
  }
  std::exit(0);
}

void PrintHelp(const ProgramInfo& info) {
  std::printf("%s", info.usage);
  std::printf("\nOptions:\n");
  if (info.videoOptions) {
    std::printf("  --adapter svga|vga   display adapter to emulate (default svga; vga has no 132-column modes)\n");
    std::printf("  --video-mode N       video mode at start: decimal, 0xNN or NNh (default 3)\n");
    std::printf("  --utf8               draw in UTF-8 whatever the locale says (default: UTF-8 only in a\n"
                "                       UTF-8 locale, else 7-bit text and the terminal's line drawing)\n");
  }
  for (const ProgramOption* o = info.ownOptions; o && o->name; ++o) {
    std::string head = std::string("--") + o->name + (o->valueName ? std::string(" ") + o->valueName : "");
    std::printf("  %-20s %s\n", head.c_str(), o->help);
  }
  std::printf("  --help               show this help and exit\n");
  std::printf("  --version            show the version and exit\n");
}

}  // namespace

void CommandLineError(const ProgramInfo& info, const std::string& message) { UsageError(info, message); }

bool ParseVideoModeNumber(const std::string& text, std::uint8_t& mode) {
  std::string digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
    digits.pop_back();
    base = 16;
  }
  if (digits.empty() || digits.size() > 8) return false;
  for (char c : digits) {
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  unsigned long value = std::strtoul(digits.c_str(), nullptr, base);
  if (value > 255) return false;
  mode = static_cast<std::uint8_t>(value);
  return true;
}

PlatformOptions ParseProgramOptions(int argc, char** argv, const ProgramInfo& info) {
  enum { OptHelp = 1000, OptVersion, OptAdapter, OptVideoMode, OptUtf8, OptOwn = 2000 };
  std::vector<option> options = {{"help", no_argument, nullptr, OptHelp}, {"version", no_argument, nullptr, OptVersion}};
  if (info.videoOptions) {
    options.push_back({"adapter", required_argument, nullptr, OptAdapter});
    options.push_back({"video-mode", required_argument, nullptr, OptVideoMode});
    options.push_back({"utf8", no_argument, nullptr, OptUtf8});
  }
  int ownCount = 0;
  for (const ProgramOption* o = info.ownOptions; o && o->name; ++o, ++ownCount)
    options.push_back({o->name, o->valueName ? required_argument : no_argument, nullptr, OptOwn + ownCount});
  options.push_back({nullptr, 0, nullptr, 0});
  PlatformOptions result;
  opterr = 0;
  optind = 1;
  for (;;) {
    int longIndex = -1;
    int c = getopt_long(argc, argv, "+:", options.data(), &longIndex);
    if (c == -1) break;
    if (c >= OptOwn && c < OptOwn + ownCount) {
      result.own.push_back({info.ownOptions[c - OptOwn].name, optarg ? optarg : ""});
      continue;
    }
    switch (c) {
      case OptHelp:
        PrintHelp(info);
        ExitAfterOutput(info);
      case OptVersion:
        std::printf("%s %s\n", info.name, info.version);
        ExitAfterOutput(info);
      case OptAdapter: {
        std::string v = optarg;
        if (v == "svga") result.adapter = AdapterProfile::Svga;
        else if (v == "vga") result.adapter = AdapterProfile::Vga;
        else UsageError(info, "--adapter must be svga or vga, not '" + v + "'");
        break;
      }
      case OptVideoMode:
        if (!ParseVideoModeNumber(optarg, result.videoMode))
          UsageError(info, "--video-mode needs a mode number 0 to 255 (decimal, 0xNN or NNh), not '" +
                               std::string(optarg) + "'");
        break;
      case OptUtf8:
        ForceUtf8Terminal();
        break;
      case ':':
        UsageError(info, std::string("option '") + argv[optind - 1] + "' needs a value");
      default: {
        // A short option may sit inside a group ("-xy"), so the argument is not its name.
        std::string opt = optind - 1 < argc ? argv[optind - 1] : "?";
        if (optopt > 0 && optopt < 256) opt = std::string("-") + static_cast<char>(optopt);
        UsageError(info, "unknown option '" + opt + "'");
      }
    }
  }
  // Options stop at the first file name; one written after it would otherwise be taken for a
  // file name, and a program with an optional output name would write to a file called "--help".
  bool optionsEnded = optind > 1 && std::string(argv[optind - 1]) == "--";
  for (int i = optind; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && i > optind && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && i > optind && arg.size() > 1 && arg[0] == '-')
      UsageError(info, "option '" + arg + "' must come before the file name");
    result.params.push_back(arg);
  }
  if (info.maxParams >= 0 && static_cast<int>(result.params.size()) > info.maxParams)
    UsageError(info, info.maxParams == 0 ? "takes no file names" : "too many file names");
  SetProgramPath(argc > 0 ? argv[0] : info.name);
  return result;
}

}  // namespace platform
