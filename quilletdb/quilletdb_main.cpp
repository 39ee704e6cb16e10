// quilletdb: a description database as one readable YAML document, and back.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/backend.h"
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
  if (!quilletdb::ReadWholeFile(in, document, error)) return Failure(error);
  quilletdb::DatabaseImage image;
  quilletdb::CompileProblem problem;
  if (!quilletdb::CompileDatabase(document, image, problem)) {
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

int main(int argc, char** argv) {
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
      std::cout << (arg == "--help" ? Usage : "quilletdb 1.0.0\n");
      return 0;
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
  if (command == "decompile") return Decompile(params[1], params[2], vmi, bid);
  return Compile(params[1], params[2], vmi, bid);
}
