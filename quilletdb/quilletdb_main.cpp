// quilletdb: a description database as one readable YAML document, and back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "descdb/database_check.h"
#include "platform/backend.h"
#include "platform/program_options.h"
#include "platform/out_of_memory.h"
#include "quilletdb/database_compile.h"
#include "quilletdb/database_decompile.h"
#include "quilletdb/database_files.h"

namespace {

constexpr const char* Usage =
    "Usage: quilletdb [--vmi FILE] [--bid FILE] decompile BASE OUT.yaml\n"
    "       quilletdb [--vmi FILE] [--bid FILE] compile IN.yaml BASE\n"
    "       quilletdb check BASE\n"
    "decompile writes the description database BASE (BASE.ver, .msg, .usb, .bid, .mod, .sem,\n"
    "and .syn, with the VMI and BID name files when given) as one YAML document (OUT.yaml, or -\n"
    "for standard output). compile writes the files back from such a document; the name files\n"
    "go to --vmi and --bid or, without them, beside BASE under the names the document records.\n"
    "A refused document is named by line and field, and then nothing is written; existing files\n"
    "are replaced only when all new ones are complete. check reports, one line each, what in\n"
    "BASE would make a decode go wrong or leave something out; its status is 0 when there is\n"
    "nothing, 1 when there is.\n";

constexpr platform::ProgramOption OwnOptions[] = {
    {"vmi", "FILE", "the VMI name file"},
    {"bid", "FILE", "the BID name file"},
    {nullptr, nullptr, nullptr},
};

constexpr platform::ProgramInfo Info{"quilletdb", "1.0.0", Usage, false, 3, OwnOptions};

// Run depends on this not returning: its checks have no return of their own after the call, and
// later lines index the parameters on the strength of them.
[[noreturn]] void BadCommandLine(const std::string& message) { platform::CommandLineError(Info, message); }

// Messages go to standard error, so they do not mix with a document written to standard output.
// The result serves as the exit status.
int Failure(const std::string& message) {
  std::cerr << "quilletdb: " << message << "\n";
  return 1;
}

// BASE is the files' name without their extensions: without a name of its own ("", "dir/",
// "dir/.") it would give hidden files or files in the parent directory.
bool NamesAFile(const std::string& base) {
  std::size_t start = base.size() >= 2 && base[1] == ':' ? 2 : 0;   // a drive, as in C:NET
  std::size_t slash = base.find_last_of("/\\");
  // Both kinds of slash count. In C:\db\NET the last one is at 5, so the name starts at 6 and is
  // NET. "C:" alone leaves an empty name, which is refused.
  if (slash != std::string::npos && slash >= start) start = slash + 1;
  const std::string name = base.substr(start);
  return !name.empty() && name != "." && name != "..";
}

int Decompile(const std::string& base, const std::string& out, const std::string& vmi, const std::string& bid) {
  quilletdb::DatabaseImage image;
  std::string error;
  // Everything is read and converted before the output is touched, so a database that cannot be
  // read leaves an existing OUT.yaml alone.
  if (!quilletdb::ReadDatabase(base, vmi, bid, image, error)) return Failure(error);
  std::string document = quilletdb::DecompileDatabase(image);
  if (out == "-") {
    // Flushed before the stream is tested, so that an error which shows only when the buffer is
    // emptied still changes the status.
    std::cout << document << std::flush;
    return std::cout ? 0 : Failure("cannot write the standard output");
  }
  if (!quilletdb::ReplaceFiles({{out, document}}, error)) return Failure(error);
  return 0;
}

// The two paths are taken by value because place below fills them in. Nothing on disk changes
// before ReplaceFiles, which is why the earlier messages can say that nothing was written.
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
    // An empty result means the path is settled. After that it is non-empty exactly when the image
    // has the name file, which DatabaseOutputs relies on. A path given for names the document
    // lacks is refused instead of producing an empty file.
    if (!present && !path.empty()) return in + ": the document has no " + kind + "-names for --" + kind;
    if (present && path.empty()) {
      if (recorded.empty()) return in + ": " + kind + "-names records no file name: give --" + kind;
      // For BASE db/NET and a recorded name names.txt this gives db/names.txt.
      path = quilletdb::DirectoryOf(base) + recorded;
    }
    return std::string();
  };
  // Both calls run, in this order, before the loop starts. If both fail, the VMI message is the
  // one shown.
  for (const std::string& e : {place("vmi", image.hasVmiNames, image.vmiFile, vmi),
                               place("bid", image.hasBidNames, image.bidFile, bid)})
    if (!e.empty()) return Failure(e + "; nothing was written");
  if (!quilletdb::ReplaceFiles(quilletdb::DatabaseOutputs(image, base, vmi, bid), error)) return Failure(error);
  return 0;
}

int Check(const std::string& base) {
  quilletdb::DatabaseImage image;
  std::string error;
  if (!quilletdb::ReadDatabase(base, "", "", image, error)) return Failure(error);
  // Findings go to standard output and give status 1. A failed read also gives 1 but is told on
  // standard error.
  const std::vector<descdb::Finding> findings = descdb::CheckDatabase(image.files);
  for (const descdb::Finding& f : findings) std::cout << descdb::FindingText(base, f) << '\n';
  std::cout << std::flush;
  if (!std::cout) return Failure("cannot write the standard output");
  return findings.empty() ? 0 : 1;
}

}  // namespace

static int Run(int argc, char** argv) {
  platform::UseNullBackend();
  const platform::PlatformOptions options = platform::ParseProgramOptions(argc, argv, Info);
  std::string vmi, bid;
  // From here on an empty string means that the option was not given, so an empty value has to be
  // refused. A repeated option keeps its last value. OwnOptions lists just two names, so whatever
  // is not vmi is bid.
  for (const platform::GivenOption& o : options.own) {
    if (o.value.empty()) BadCommandLine("option '--" + o.name + "' needs a file name");
    (o.name == "vmi" ? vmi : bid) = o.value;
  }
  const std::vector<std::string>& params = options.params;
  if (params.empty()) BadCommandLine("a command is missing: decompile, compile or check");
  const std::string& command = params[0];
  if (command != "decompile" && command != "compile" && command != "check")
    BadCommandLine("unknown command '" + command + "'");
  const std::size_t names = command == "check" ? 1 : 2;
  // The command itself is in params, hence the extra one. The index below is valid only after this
  // check.
  if (params.size() != names + 1) BadCommandLine(command + (names == 1 ? " takes one name" : " takes two names"));
  if (command == "check" && (!vmi.empty() || !bid.empty())) BadCommandLine("check reads no name files: --vmi and --bid do not apply");
  // compile takes BASE as its second name, the other commands as their first.
  const std::string& base = params[command == "compile" ? 2 : 1];
  if (!NamesAFile(base))
    BadCommandLine("the database name '" + base + "' names no file: BASE is its files' name without the extension");
  if (command == "check") return Check(base);
  if (command == "decompile") return Decompile(params[1], params[2], vmi, bid);
  return Compile(params[1], params[2], vmi, bid);
}

int main(int argc, char** argv) { return platform::RunProgramEntry("quilletdb", Run, argc, argv); }
