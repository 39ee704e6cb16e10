// quilletdb: a description database as one readable YAML document, and back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/out_of_memory.h"
#include "quilletdb/database_compile.h"
#include "quilletdb/database_decompile.h"
#include "quilletdb/database_files.h"

namespace {

constexpr const char* Usage =
    "Usage: quilletdb decompile BASE OUT.yaml [--vmi FILE] [--bid FILE]\n"
    "       quilletdb compile IN.yaml BASE [--vmi FILE] [--bid FILE]\n"
    "decompile writes the description database BASE (BASE.ver, .msg, .usb, .bid, .mod, .sem,\n"
    "and .syn, with the VMI and BID name files when given) as one YAML document (OUT.yaml, or -\n"
    "for standard output). compile writes the files back from such a document; the name files\n"
    "go to --vmi and --bid or, without them, beside BASE under the names the document records.\n"
    "A refused document is named by line and field, and then nothing is written; existing files\n"
    "are replaced only when all new ones are complete.\n"
    "\nOptions (before or after the names):\n"
    "  --vmi FILE           the VMI name file\n"
    "  --bid FILE           the BID name file\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n";

int BadCommandLine(const std::string& message) {
  std::cerr << "quilletdb: " << message << "\nTry 'quilletdb --help' for more information.\n";
  return 2;
}

int Failure(const std::string& message) {
  std::cerr << "quilletdb: " << message << "\n";
  return 1;
}

// Help or version text that never arrived (a full device, a closed pipe) is a failure.
int PrintText(const char* text) {
  errno = 0;
  std::fputs(text, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    return Failure(std::string("cannot write to standard output: ") + (error != 0 ? std::strerror(error) : "write error"));
  }
  return 0;
}

// BASE is the files' name without their extensions: without a name of its own ("", "dir/",
// "dir/.") it would give hidden files or files in the parent directory.
bool NamesAFile(const std::string& base) {
  std::size_t start = base.size() >= 2 && base[1] == ':' ? 2 : 0;   // a drive, as in C:NET
  std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos && slash >= start) start = slash + 1;
  const std::string name = base.substr(start);
  return !name.empty() && name != "." && name != "..";
}

int Decompile(const std::string& base, const std::string& out, const std::string& vmi, const std::string& bid) {
  quilletdb::DatabaseImage image;
  std::string error;
  if (!quilletdb::ReadDatabase(base, vmi, bid, image, error)) return Failure(error);
  std::string document = quilletdb::DecompileDatabase(image);
  if (out == "-") {
    std::cout << document << std::flush;
    return std::cout ? 0 : Failure("cannot write the standard output");
  }
  if (!quilletdb::ReplaceFiles({{out, document}}, error)) return Failure(error);
  return 0;
}

int Compile(const std::string& in, const std::string& base, std::string vmi, std::string bid) {
  std::string error, document;
  // One byte more than may be compiled is enough to refuse a larger document.
  const quilletdb::CompileLimits limits;
  if (!quilletdb::ReadWholeFile(in, document, error, limits.documentBytes + 1)) return Failure(error);
  quilletdb::DatabaseImage image;
  quilletdb::CompileProblem problem;
  if (!quilletdb::CompileDatabase(document, image, problem, limits)) {
    std::string where = in + ":" + (problem.line ? std::to_string(problem.line) + ":" : "");
    if (!problem.field.empty()) where += " " + problem.field + ":";
    return Failure(where + " " + problem.message + "; nothing was written");
  }
  // Name files go where the command line says, else beside the database under their recorded names.
  auto place = [&](const char* kind, bool present, const std::string& recorded, std::string& path) {
    if (!present && !path.empty()) return in + ": the document has no " + kind + "-names for --" + kind;
    if (present && path.empty()) {
      if (recorded.empty()) return in + ": " + kind + "-names records no file name: give --" + kind;
      path = quilletdb::DirectoryOf(base) + recorded;
    }
    return std::string();
  };
  for (const std::string& e : {place("vmi", image.hasVmiNames, image.vmiFile, vmi),
                               place("bid", image.hasBidNames, image.bidFile, bid)})
    if (!e.empty()) return Failure(e + "; nothing was written");
  if (!quilletdb::ReplaceFiles(quilletdb::DatabaseOutputs(image, base, vmi, bid), error)) return Failure(error);
  return 0;
}

}  // namespace

static int Run(int argc, char** argv) {
  platform::UseNullBackend();
  std::vector<std::string> params;
  std::string vmi, bid;
  bool optionsEnded = false;
  // The options may stand before or after the command and its names, as --vmi FILE or --vmi=FILE.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      params.push_back(arg);
      continue;
    }
    std::string value;
    std::size_t equals = arg.find('=');
    bool inlineValue = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if ((arg == "--help" || arg == "--version") && !inlineValue) {
      return PrintText(arg == "--help" ? Usage : "quilletdb 1.0.0\n");
    } else if (arg == "--vmi" || arg == "--bid") {
      if (!inlineValue && i + 1 < argc) value = argv[++i];
      if (value.empty()) return BadCommandLine("option '" + arg + "' needs a file name");
      (arg == "--vmi" ? vmi : bid) = value;
    } else {
      return BadCommandLine("unknown option '" + arg + "'");
    }
  }
  if (params.empty()) return BadCommandLine("a command is missing: decompile or compile");
  const std::string& command = params[0];
  if (command != "decompile" && command != "compile") return BadCommandLine("unknown command '" + command + "'");
  if (params.size() != 3) return BadCommandLine(command + " takes two names");
  const std::string& base = params[command == "decompile" ? 1 : 2];
  if (!NamesAFile(base))
    return BadCommandLine("the database name '" + base + "' names no file: BASE is its files' name without the extension");
  if (command == "decompile") return Decompile(params[1], params[2], vmi, bid);
  return Compile(params[1], params[2], vmi, bid);
}

int main(int argc, char** argv) { return platform::RunProgramEntry("quilletdb", Run, argc, argv); }
