/*
 * Builds a program's settings from two word lists, its environment variable and then its command
 * line, using getopt_long for both. The two passes write into the same result, so for the shared
 * options the later command line simply overwrites the variable's values. A program's own options
 * are collected in order instead and sorted out after the second pass. Bad input doesn't return to
 * the caller: the error helpers print a message and exit with status 2.
 */
#include "platform/program_options.h"

#include <getopt.h>

#include <algorithm>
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
  // Cleared so that a failure left over from an earlier write, which sets the stream's error mark
  // but no errno now, is reported as "write error" and not with an unrelated reason.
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
  if (info.screenOption)
    std::printf("  --screen fit|mode    fit: the screen is the terminal's size (80 x 24 up) and follows it;\n"
                "                       mode: the video mode's own size (default)\n");
  // The list ends at the entry with a null name. The option and its value name are joined first so
  // that the padding to 20 columns covers both.
  for (const ProgramOption* o = info.ownOptions; o && o->name; ++o) {
    std::string head = std::string("--") + o->name + (o->valueName ? std::string(" ") + o->valueName : "");
    std::printf("  %-20s %s\n", head.c_str(), o->help);
  }
  std::printf("  --help               show this help and exit\n");
  std::printf("  --version            show the version and exit\n");
  if (info.optionsVariable != nullptr)
    std::printf("\nDefault options are read from %s before the command line, which wins.\n", info.optionsVariable);
}

}  // namespace

void CommandLineError(const ProgramInfo& info, const std::string& message) { UsageError(info, message); }

void OptionError(const ProgramInfo& info, const GivenOption& option, const std::string& message) {
  if (option.fromVariable && info.optionsVariable != nullptr)
    UsageError(info, std::string("in ") + info.optionsVariable + ": " + message);
  UsageError(info, message);
}

// "13" gives 13, while "0x13" and "13h" both give 19. On failure mode keeps its old value.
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
  // Eight hexadecimal digits at most reach FFFFFFFFh, which an unsigned long holds, so strtoul
  // can't overflow before the range test.
  if (digits.empty() || digits.size() > 8) return false;
  for (char c : digits) {
    // Each character is checked because strtoul would itself accept leading blanks and a sign.
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  unsigned long value = std::strtoul(digits.c_str(), nullptr, base);
  if (value > 255) return false;
  mode = static_cast<std::uint8_t>(value);
  return true;
}

// Walks the text once, with quote holding the open quote character or 0. Quotes join what they
// touch: a"b c"d is the single word ab cd. When it returns false, words may already hold the words
// before the open quote.
bool SplitOptionWords(const std::string& text, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // Within double quotes a backslash escapes only a double quote or another backslash and
      // otherwise stays in the word; within single quotes it is an ordinary character.
      if (c == quote) quote = 0;
      else if (c == '\\' && quote == '"' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) word += text[++i];
      else word += c;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    // Set before the quote test and kept apart from the word's text, so that '' yields an empty
    // word instead of nothing.
    inWord = true;
    if (c == '\'' || c == '"') quote = c;
    else if (c == '\\' && i + 1 < text.size()) word += text[++i];
    else word += c;
  }
  if (quote != 0) return false;
  if (inWord) words.push_back(word);
  return true;
}

namespace {

// Where the words being parsed come from: the command line, or the program's variable.
struct OptionSource {
  // Null for the command line. Besides naming the source in messages, it decides what is refused:
  // --help, --version and file names are not accepted from the variable.
  const char* variable = nullptr;
};

[[noreturn]] void SourceError(const ProgramInfo& info, const OptionSource& source, const std::string& message) {
  if (source.variable == nullptr) UsageError(info, message);
  UsageError(info, std::string("in ") + source.variable + ": " + message);
}

// Parses one list of words (args[0] is the program's name) into result; the file names are
// left in params.
void ParseWords(std::vector<char*>& args, const ProgramInfo& info, const OptionSource& source,
                PlatformOptions& result, std::vector<std::string>& params) {
  // The values start above the character range, so they can't collide with the ':' and '?' that
  // getopt_long returns. Own options are numbered from 2000 by position: 2003 is ownOptions[3].
  enum { OptHelp = 1000, OptVersion, OptAdapter, OptVideoMode, OptUtf8, OptScreen, OptOwn = 2000 };
  std::vector<option> options = {{"help", no_argument, nullptr, OptHelp}, {"version", no_argument, nullptr, OptVersion}};
  if (info.videoOptions) {
    options.push_back({"adapter", required_argument, nullptr, OptAdapter});
    options.push_back({"video-mode", required_argument, nullptr, OptVideoMode});
    options.push_back({"utf8", no_argument, nullptr, OptUtf8});
  }
  if (info.screenOption) options.push_back({"screen", required_argument, nullptr, OptScreen});
  int ownCount = 0;
  for (const ProgramOption* o = info.ownOptions; o && o->name; ++o, ++ownCount)
    options.push_back({o->name, o->valueName ? required_argument : no_argument, nullptr, OptOwn + ownCount});
  options.push_back({nullptr, 0, nullptr, 0});
  // Counted before the null is added, so argv[argc] is null as in main.
  const int argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  char** argv = args.data();
  // Silences getopt's own messages; the errors below are worded here and name their source.
  opterr = 0;
  optind = 0;  // a new list: the parser starts afresh
  for (;;) {
    int longIndex = -1;
    // The '+' stops parsing at the first word that is not an option, and the ':' makes a missing
    // value come back as ':' instead of '?'.
    int c = getopt_long(argc, argv, "+:", options.data(), &longIndex);
    if (c == -1) break;
    if (c >= OptOwn && c < OptOwn + ownCount) {
      result.own.push_back({info.ownOptions[c - OptOwn].name, optarg ? optarg : "", source.variable != nullptr});
      continue;
    }
    switch (c) {
      case OptHelp:
      case OptVersion:
        if (source.variable != nullptr)
          SourceError(info, source, std::string(c == OptHelp ? "--help" : "--version") + " belongs on the command line");
        if (c == OptHelp) PrintHelp(info);
        else std::printf("%s %s\n", info.name, info.version);
        // Does not return, so control can't run on into the adapter case.
        ExitAfterOutput(info);
      case OptAdapter: {
        std::string v = optarg;
        if (v == "svga") result.adapter = AdapterProfile::Svga;
        else if (v == "vga") result.adapter = AdapterProfile::Vga;
        else SourceError(info, source, "--adapter must be svga or vga, not '" + v + "'");
        break;
      }
      case OptVideoMode:
        if (!ParseVideoModeNumber(optarg, result.videoMode))
          SourceError(info, source, "--video-mode needs a mode number 0 to 255 (decimal, 0xNN or NNh), not '" +
                                        std::string(optarg) + "'");
        break;
      case OptUtf8:
        // Takes effect at once and leaves no trace in result.
        ForceUtf8Terminal();
        break;
      case OptScreen: {
        std::string v = optarg;
        if (v == "fit") result.screen = ScreenSizing::Fit;
        else if (v == "mode") result.screen = ScreenSizing::Modes;
        else SourceError(info, source, "--screen must be fit or mode, not '" + v + "'");
        break;
      }
      case ':':
        SourceError(info, source, std::string("option '") + argv[optind - 1] + "' needs a value");
      default: {
        // A short option may sit inside a group ("-xy"), so the argument is not its name.
        std::string opt = optind - 1 < argc ? argv[optind - 1] : "?";
        // For an unknown short option optopt holds its letter. In "-xy" the parser is still inside
        // the word when it rejects x, so argv[optind - 1] would be the word before it.
        if (optopt > 0 && optopt < 256) opt = std::string("-") + static_cast<char>(optopt);
        SourceError(info, source, "unknown option '" + opt + "'");
      }
    }
  }
  // Options stop at the first file name; one written after it would otherwise be taken for a
  // file name, and a program with an optional output name would write to a file called "--help".
  bool optionsEnded = optind > 1 && std::string(argv[optind - 1]) == "--";
  // The word at optind is taken as a name without the dash tests, being either the first
  // non-option or the word after "--". Later words are tested: "a.txt -b" is an error, while
  // "a.txt -- -b" gives the names a.txt and -b. A lone "-" counts as a name.
  for (int i = optind; i < argc; ++i) {
    const std::string arg = argv[i];
    if (source.variable != nullptr) SourceError(info, source, "only options belong here, not the file name '" + arg + "'");
    if (!optionsEnded && i > optind && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && i > optind && arg.size() > 1 && arg[0] == '-')
      SourceError(info, source, "option '" + arg + "' must come before the file name");
    params.push_back(arg);
  }
}

}  // namespace

PlatformOptions ParseProgramOptions(int argc, char** argv, const ProgramInfo& info) {
  PlatformOptions result;
  std::vector<std::string> params;
  const char* variableText = info.optionsVariable != nullptr ? std::getenv(info.optionsVariable) : nullptr;
  if (variableText != nullptr) {
    const OptionSource source{info.optionsVariable};
    std::vector<std::string> words;
    if (!SplitOptionWords(variableText, words)) SourceError(info, source, "a quote is not closed");
    // The parser skips the first word as the program's name, so one is put in front of the
    // variable's words.
    std::vector<std::string> storage{argc > 0 ? argv[0] : info.name};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> args;
    // The pointers are taken only once storage is complete, since adding to it could move the
    // strings.
    for (std::string& word : storage) args.push_back(word.data());
    ParseWords(args, info, source, result, params);
  }
  // Marks the boundary in result.own: entries before it came from the variable, those from it on
  // from the command line.
  const std::size_t fromVariable = result.own.size();
  std::vector<char*> args(argv, argv + argc);
  ParseWords(args, info, OptionSource{}, result, params);
  // The program's own options are judged by the program; one the command line gives again
  // stands instead of the variable's.
  std::vector<GivenOption> own;
  // If the variable gives x=1 and y=2 and the command line x=3, own becomes y=2, x=3 and
  // overridden gets x=1. Repeats within one source all stay, in order.
  for (std::size_t i = 0; i < result.own.size(); ++i) {
    const bool overridden = i < fromVariable && std::any_of(result.own.begin() + static_cast<long>(fromVariable), result.own.end(),
                                                            [&](const GivenOption& o) { return o.name == result.own[i].name; });
    (overridden ? result.overridden : own).push_back(result.own[i]);
  }
  // Replaced only after the loop, which searches the full list for each entry.
  result.own = std::move(own);
  result.params = std::move(params);
  // A negative maxParams sets no limit.
  if (info.maxParams >= 0 && static_cast<int>(result.params.size()) > info.maxParams)
    UsageError(info, info.maxParams == 0 ? "takes no file names" : "too many file names");
  SetProgramPath(argc > 0 ? argv[0] : info.name);
  return result;
}

}  // namespace platform
