/*
 * Reads the command line and starts either the batch decoding or the browser. ReadCommand judges
 * every option by itself, drops those defaults from QUILLET_OPTIONS that do not apply to this run,
 * and reads the rest together to find doubles and combinations that do not fit. The checks rely on
 * OptionError and CommandLineError ending the program, as the code after them goes on as if the
 * value were good. Run then copies the finished command into a request for DecodeInBatch, or
 * passes the few settings the browser needs to QuilletMain.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "quillet/batch_decoding.h"
#include "quillet/quillet_program.h"
#include "platform/backend.h"
#include "platform/out_of_memory.h"
#include "platform/program_options.h"
#include "platform/terminal_backend.h"
#include "platform/video_adapter.h"
#include "toolkit/line_editor.h"

namespace {
// Printed as it stands, so the line breaks and the indentation are part of the text. Options are
// described both here and in OwnOptions, and a change to one usually touches the other.
const char Usage[] =
    "Usage: quillet [options] [TRACE]\n"
    "       quillet --decode [--format text|json|sqlite --output FILE.db] [--lf]\n"
    "                [--line N | --source-line N | --all] [--message LIST] [--identity TEXT]\n"
    "                [--threads N] [--config FILE] [--dss1 standard] TRACE...\n"
    "Browses a trace file; M on the first line of a message decodes it into zep.w## with the\n"
    "description files named in QUILLET.CFG (current directory, else beside the program) and\n"
    "shows the result. Without TRACE it asks for a name; an empty name lists the directory.\n"
    "Keys: those of browse, but Home/End go to the start/end of the file and there are no\n"
    "Tab or Ctrl-Home/Ctrl-End keys; M converts the message at the cursor, N and B go to the\n"
    "next and previous message; Esc, Enter or K ends.\n"
    "With --decode it needs no terminal: the work file text goes to standard output, the\n"
    "warnings to standard error (status 1 when there was one, 3 when no message was\n"
    "converted); with --format json, one JSON object per message instead (JSON Lines);\n"
    "with --format sqlite, rows of the SQLite database --output names, added in one\n"
    "transaction (a run that fails leaves the file as it was).\n"
    "Several traces are decoded in turn, each message naming its trace; the status is the\n"
    "worst of theirs (1, then 3, then 0). A trace named - is read from standard input.\n"
    "--dss1 standard (or DSS1 = STANDARD in the configuration file) reads DSS1 messages as\n"
    "Q.931 / EN 300 403 define them.\n";

// A null second entry marks an option without a value, and the row of nulls ends the table. Each
// name is compared again as text in ReadOwnOptions, whose chain has no final else: a name added
// only here would have no effect. One that needs --decode belongs in DecodeOnly too.
const platform::ProgramOption OwnOptions[] = {
    {"decode", nullptr, "convert without a terminal (every message unless a line is given)"},
    {"line", "N", "with --decode: the message whose start line is line N of the trace"},
    {"source-line", "N", "with --decode: the message whose start line is line N as grep -n counts lines"},
    {"all", nullptr, "with --decode: every message of the traces, each after a line naming its line (and trace)"},
    {"message", "LIST", "with --decode: only these numbers and ranges, MBIDs as mbid:HHHH (4,7-9,mbid:0021)"},
    {"identity", "TEXT", "with --decode: only messages whose header identity contains TEXT"},
    {"config", "FILE", "the configuration file instead of QUILLET.CFG"},
    {"dss1", "READING", "standard: DSS1 messages read as Q.931 / EN 300 403 define them; default: as the database says"},
    {"format", "FORMAT", "with --decode: text (the work file text, the default), json (one object per message) or sqlite"},
    {"output", "FILE", "with --format sqlite: the database the messages are added to (made when missing)"},
    {"lf", nullptr, "with --decode, text: lines end LF, without trailing blanks"},
    {"threads", "N", "with --decode: convert on N threads at once (default: every usable processor; at most 4 for sqlite)"},
    {nullptr, nullptr, nullptr},
};

const platform::ProgramInfo Info{"quillet", "1.04", Usage, true, -1, OwnOptions, true, "QUILLET_OPTIONS"};

constexpr int MaxThreads = 1024;

// A line number as the browser counts them: decimal, from 1.
bool ParseLineNumber(const std::string& text, std::int64_t& line) {
  // Eighteen digits stay below the limit of 64 bits, so the loop needs no overflow test. Leading
  // zeros count towards the eighteen.
  if (text.empty() || text.size() > 18) return false;
  line = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    line = line * 10 + (c - '0');
  }
  // Refuses zero, which lets callers use zero for "not given". On failure line may already have
  // been changed.
  return line >= 1;
}

// Besides the values, this records what has been given, which ReadOwnOptions needs to notice
// doubles. A line of 0, a thread count of 0 and Dss1Choice::Configured stand for options not
// given; the others that may come only once have a flag, save --config, whose flag is local to
// ReadOwnOptions.
struct QuilletCommand {
  bool decode = false;
  bool all = false;
  std::int64_t line = 0;
  bool sourceLine = false;  // line as grep -n counts
  std::string configFile;
  bool formatGiven = false;
  OutputFormat format = OutputFormat::Text;
  bool outputGiven = false;
  std::string output;
  Dss1Choice dss1 = Dss1Choice::Configured;
  bool lf = false;
  bool messageGiven = false;
  MessageFilter filter;
  int threads = 0;  // 0: not given
};

// Tells which of the two options set line, for use in messages; the answer means something only
// when line is above 0.
std::string LineOption(const QuilletCommand& command) { return command.sourceLine ? "--source-line" : "--line"; }

// The options that only --decode reads.
bool DecodeOnly(const std::string& name) {
  // config and dss1 are absent because the browser reads them too. A missing name would let a
  // default from QUILLET_OPTIONS through to a browser run, which would then end with the complaint
  // that the option needs --decode.
  for (const char* n : {"all", "line", "source-line", "message", "identity", "format", "output", "lf", "threads"})
    if (name == n) return true;
  return false;
}

// The last option of that name as given, to tell where it came from.
platform::GivenOption Given(const std::vector<platform::GivenOption>& own, const std::string& name) {
  // Searched from the end, so the last one wins. A name that was not given yields an empty option
  // that does not count as coming from the variable.
  for (auto it = own.rbegin(); it != own.rend(); ++it)
    if (it->name == name) return *it;
  return platform::GivenOption{name, "", false};
}

// The program's own options, each judged (a bad one ends the program with status 2).
void ReadOwnOptions(const std::vector<platform::GivenOption>& own, QuilletCommand& command) {
  bool configGiven = false;
  // Order matters: each option is checked against those already read, so a conflict is reported at
  // the later of the two.
  for (const platform::GivenOption& o : own) {
    if (o.name == "decode") {
      command.decode = true;
    } else if (o.name == "all") {
      if (command.line > 0) platform::OptionError(Info, o, LineOption(command) + " and --all exclude each other");
      command.all = true;
    } else if (o.name == "line" || o.name == "source-line") {
      const std::string given = "--" + o.name;
      if (command.all) platform::OptionError(Info, o, given + " and --all exclude each other");
      if (command.line > 0) {
        const std::string before = LineOption(command);
        platform::OptionError(Info, o, before == given ? given + " is given twice"
                                                         : before + " and " + given + " exclude each other");
      }
      command.sourceLine = o.name == "source-line";
      if (!ParseLineNumber(o.value, command.line))
        platform::OptionError(Info, o, given + " needs a line number from 1, not '" + StandardErrorText(o.value) + "'");
    } else if (o.name == "format") {
      if (command.formatGiven) platform::OptionError(Info, o, "--format is given twice");
      command.formatGiven = true;
      if (o.value == "text") command.format = OutputFormat::Text;
      else if (o.value == "json") command.format = OutputFormat::Json;
      else if (o.value == "sqlite") command.format = OutputFormat::Sqlite;
      else platform::OptionError(Info, o, "--format is text, json or sqlite, not '" + StandardErrorText(o.value) + "'");
    } else if (o.name == "output") {
      if (command.outputGiven) platform::OptionError(Info, o, "--output is given twice");
      command.outputGiven = true;
      if (o.value.empty()) platform::OptionError(Info, o, "--output needs a file name");
      // A database is a file that is read back and rewritten in place, never a stream.
      if (o.value == "-") platform::OptionError(Info, o, "--output needs a file: a database cannot go to standard output");
      command.output = o.value;
    } else if (o.name == "message") {
      // Needed because ParseMessageList appends: a second list would add its ranges to the first
      // instead of replacing them.
      if (command.messageGiven) platform::OptionError(Info, o, "--message is given twice");
      command.messageGiven = true;
      std::string error;
      if (!ParseMessageList(o.value, command.filter, error))
        platform::OptionError(Info, o, "--message: " + StandardErrorText(error));
    } else if (o.name == "identity") {
      if (command.filter.byIdentity) platform::OptionError(Info, o, "--identity is given twice");
      if (o.value.empty()) platform::OptionError(Info, o, "--identity needs a text");
      command.filter.byIdentity = true;
      command.filter.identity = o.value;
    } else if (o.name == "threads") {
      if (command.threads > 0) platform::OptionError(Info, o, "--threads is given twice");
      std::int64_t threads = 0;
      // Shares the line number parser because the rule is the same, decimal from 1. The upper
      // limit is tested on the 64-bit value, before it is narrowed to int.
      if (!ParseLineNumber(o.value, threads) || threads > MaxThreads)
        platform::OptionError(Info, o, "--threads needs a number from 1 to " + std::to_string(MaxThreads) + ", not '" +
                                           StandardErrorText(o.value) + "'");
      command.threads = static_cast<int>(threads);
    } else if (o.name == "lf") {
      command.lf = true;
    } else if (o.name == "dss1") {
      // Both accepted values move dss1 away from Configured, so a second --dss1 is noticed even
      // after "default".
      if (command.dss1 != Dss1Choice::Configured) platform::OptionError(Info, o, "--dss1 is given twice");
      if (o.value == "standard") command.dss1 = Dss1Choice::Standard;
      else if (o.value == "default") command.dss1 = Dss1Choice::Default;
      else platform::OptionError(Info, o, "--dss1 is standard or default, not '" + StandardErrorText(o.value) + "'");
    } else if (o.name == "config") {
      if (configGiven) platform::OptionError(Info, o, "--config is given twice");
      if (o.value.empty()) platform::OptionError(Info, o, "--config needs a file name");
      configGiven = true;
      command.configFile = o.value;
    }
  }
}

// --all, --line and --source-line choose the messages: one of them on the command line stands
// instead of another in QUILLET_OPTIONS.
bool ChoosesMessages(const std::string& name) { return name == "all" || name == "line" || name == "source-line"; }

QuilletCommand ReadCommand(const platform::PlatformOptions& options) {
  // Each option is judged on its own first, also one of QUILLET_OPTIONS that is left out.
  for (const std::vector<platform::GivenOption>* given : {&options.own, &options.overridden}) {
    for (const platform::GivenOption& o : *given) {
      // A fresh command for each option means that no double or conflict can show up here, only a
      // bad value. The result is thrown away.
      QuilletCommand alone;
      ReadOwnOptions({o}, alone);
    }
  }
  // Looks at options from the variable as well, so a --decode in QUILLET_OPTIONS also makes this a
  // decode run.
  const bool decode = std::any_of(options.own.begin(), options.own.end(),
                                  [](const platform::GivenOption& o) { return o.name == "decode"; });
  // QUILLET_OPTIONS may hold defaults for --decode runs: the browser leaves them alone.
  const bool chosenOnCommandLine = std::any_of(options.own.begin(), options.own.end(), [](const platform::GivenOption& o) {
    return !o.fromVariable && ChoosesMessages(o.name);
  });
  std::vector<platform::GivenOption> own;
  for (const platform::GivenOption& o : options.own) {
    // Only options from the variable can be dropped. An --lf in QUILLET_OPTIONS is ignored when
    // the browser is started, while a typed --lf stays and leads to the error that it needs
    // --decode.
    const bool dropped = o.fromVariable && ((!decode && DecodeOnly(o.name)) ||
                                            (chosenOnCommandLine && ChoosesMessages(o.name)));
    if (!dropped) own.push_back(o);
  }
  QuilletCommand command;
  // The second reading puts the remaining options into one command, so doubles and exclusions are
  // found now, after the defaults that do not apply have gone.
  ReadOwnOptions(own, command);
  // Without --decode only the command line can have given these.
  if ((command.all || command.line > 0) && !command.decode)
    platform::CommandLineError(Info, (command.all ? std::string("--all") : LineOption(command)) + " needs --decode");
  if (command.formatGiven && !command.decode) platform::CommandLineError(Info, "--format needs --decode");
  if (command.lf && !command.decode) platform::CommandLineError(Info, "--lf needs --decode");
  if (command.outputGiven && !command.decode) platform::CommandLineError(Info, "--output needs --decode");
  if (command.threads > 0 && !command.decode) platform::CommandLineError(Info, "--threads needs --decode");
  if ((command.messageGiven || command.filter.byIdentity) && !command.decode)
    platform::CommandLineError(Info, std::string(command.messageGiven ? "--message" : "--identity") + " needs --decode");
  // The conflict is put down to the variable when either of the two options came from there, since
  // each may be harmless by itself. Given searches the filtered list, so dropped options play no
  // part.
  if (command.lf && command.format == OutputFormat::Json)
    platform::OptionError(Info, platform::GivenOption{"lf", "", Given(own, "lf").fromVariable || Given(own, "format").fromVariable},
                          "--lf is for the text format: JSON Lines end LF already");
  if (command.lf && command.format == OutputFormat::Sqlite)
    platform::OptionError(Info, platform::GivenOption{"lf", "", Given(own, "lf").fromVariable || Given(own, "format").fromVariable},
                          "--lf is for the text format: a database has no line ends");
  // Together with the next check this ties the two options to each other: sqlite needs --output,
  // and --output is refused for text and json, also when the format was left at its default.
  if (command.format == OutputFormat::Sqlite && !command.outputGiven)
    platform::CommandLineError(Info, "--format sqlite needs --output FILE, the database to write");
  if (command.outputGiven && command.format != OutputFormat::Sqlite)
    platform::CommandLineError(Info, "--output is for --format sqlite; the other formats go to standard output");
  // The browser can do without a name because it asks for one; a decode run has no such prompt.
  if (command.decode && options.params.empty()) platform::CommandLineError(Info, "--decode needs a trace file name");
  // Standard input is read once.
  if (command.decode && std::count(options.params.begin(), options.params.end(), StandardInputName) > 1)
    platform::CommandLineError(Info, "- (standard input) is given twice");
  // A line number belongs to one trace: the same number in another would be another message.
  if (command.line > 0 && options.params.size() > 1)
    platform::CommandLineError(Info, LineOption(command) + " takes one trace file name");
  return command;
}

}  // namespace

// The options are judged completely before any screen or terminal is set up, so a bad one ends the
// program with the terminal untouched. The value returned is the status of the run.
static int Run(int argc, char** argv) {
  platform::PlatformOptions options = platform::ParseProgramOptions(argc, argv, Info);
  const QuilletCommand command = ReadCommand(options);
  // Done for both kinds of run, ahead of the choice between the null backend and the terminal.
  platform::InitVideoAdapter(options.adapter, options.videoMode);
  if (command.decode) {
    // Nothing is shown: the screen keeps the mode's size whatever --screen says.
    platform::UseNullBackend();
    BatchRequest request;
    request.traces = options.params;
    request.line = command.line;
    request.sourceLine = command.sourceLine;
    request.configFile = command.configFile;
    request.format = command.format;
    request.output = command.output;
    request.dss1 = command.dss1;
    request.lf = command.lf;
    request.filter = command.filter;
    request.threads = command.threads;
    return DecodeInBatch(request);
  }
  platform::SetScreenSizing(options.screen);
  if (!platform::StartTerminal()) return 1;
  // The variants are set apart from the call below, which does not take them as arguments, so they
  // have to be in place before QuilletMain opens the browser.
  browser::SetBrowserVariant(browser::QuilletVariant);
  toolkit::SetEditorVariant({true});
  return QuilletMain(options.params, command.configFile, command.dss1);
}

// Run is handed over as a function rather than called here, so RunProgramEntry surrounds the whole
// run, option parsing included.
int main(int argc, char** argv) { return platform::RunProgramEntry("quillet", Run, argc, argv); }
