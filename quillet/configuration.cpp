#include "quillet/configuration.h"

#include <string>

#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_files.h"
#include "toolkit/text_conversions.h"

namespace {

constexpr std::string_view ConfigFileName = "QUILLET.CFG";
constexpr std::size_t MaxFileNameLength = 80;

struct Key {
  std::string_view key;
  toolkit::ShortString Configuration::*value;
};

// Compared in this order: the first key at the start of a line decides.
constexpr Key Keys[] = {
    {"VMI FILE", &Configuration::VmiFileName},
    {"BID FILE", &Configuration::BidFileName},
    {"MSG FILE", &Configuration::MsgFileName},
    {"MODE FILE", &Configuration::ModeFileName},
};
constexpr int KeyCount = sizeof Keys / sizeof Keys[0];

// The folder part of a file name, cut after its last slash or backslash ("" for a bare name).
std::string_view FolderOf(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

// A DOS name is absolute when, past a drive prefix, it starts at the root.
bool IsAbsoluteName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

// A configuration given with --config may be kept beside its database anywhere: the names in it
// that are not absolute are taken from its folder. False when a name would no longer fit.
bool NamesFromFolder(Configuration& configuration, std::string_view folder) {
  if (folder.empty()) return true;
  for (const Key& k : Keys) {
    toolkit::ShortString& value = configuration.*(k.value);
    if (value.empty() || IsAbsoluteName(value.view())) continue;
    if (folder.size() + value.size() > toolkit::ShortString::MaxLength) return false;
    value = toolkit::ShortString(std::string(folder) + value.str());
  }
  return true;
}

// Said when no configuration was found, so that a user learns where to put one.
std::string PlacesTried(std::string_view configFile) {
  if (!configFile.empty()) return "Looked for: " + std::string(configFile) + " (given with --config)";
  return "Looked for: " + std::string(ConfigFileName) + " in the current directory, then " +
         ConfigurationBesideProgram(platform::ProgramPath()) + "; --config FILE names another file";
}

bool OpenConfigurationFile(platform::DosFile& file, std::string_view configFile, std::string& usedName) {
  if (!configFile.empty()) {
    usedName = std::string(configFile);
    return platform::FileOpenRead(file, usedName);
  }
  usedName = std::string(ConfigFileName);
  if (platform::FileOpenRead(file, usedName)) return true;
  usedName = ConfigurationBesideProgram(platform::ProgramPath());
  return platform::FileOpenRead(file, usedName);
}

void ApplyDss1Line(std::string_view upper, Configuration& configuration) {
  constexpr std::string_view Key = "DSS1";
  if (upper.substr(0, Key.size()) != Key) return;
  std::string_view rest = upper.substr(Key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty() || rest.front() != '=') return;
  rest.remove_prefix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest == "STANDARD") configuration.Dss1Standard = true;
}

}  // namespace

std::string ConfigurationBesideProgram(std::string_view programPath) {
  return std::string(FolderOf(programPath)) + std::string(ConfigFileName);
}

ConfigurationLine ApplyConfigurationLine(std::string_view text, Configuration& configuration) {
  toolkit::ShortString line(text);
  toolkit::TrimSpaces(line);
  const toolkit::ShortString upper = UpperCase(line);
  for (int k = 0; k < KeyCount; ++k) {
    if (upper.view().substr(0, Keys[k].key.size()) != Keys[k].key) continue;
    const std::size_t equals = line.view().find('=');
    if (equals != std::string_view::npos) line.Delete(1, equals + 1);
    toolkit::TrimSpaces(line);
    line.CutTo(MaxFileNameLength);
    if (line.view().find('\0') != std::string_view::npos) return {k, false};
    configuration.*(Keys[k].value) = line;
    return {k, true};
  }
  ApplyDss1Line(upper.view(), configuration);
  return {};
}

bool Dss1StandardChosen(const Configuration& configuration, Dss1Choice choice) {
  if (choice == Dss1Choice::Configured) return configuration.Dss1Standard;
  return choice == Dss1Choice::Standard;
}

decoding::DescriptionNames DescriptionNamesOf(const Configuration& configuration) {
  return {configuration.ModeFileName, configuration.VmiFileName, configuration.BidFileName};
}

bool ReadConfiguration(Configuration& configuration, std::string_view configFile) {
  platform::DosFile file;
  std::string usedName;
  if (!OpenConfigurationFile(file, configFile, usedName)) {
    platform::ClearIoResult();
    // A pipe, a device or a loop of links is there but refused: that is said, not that it is missing.
    if (!file.refusal.empty())
      platform::ConsoleWriteLn("Couldn't open the Configuration File (" + std::string(file.refusal) + ")");
    else
      platform::ConsoleWriteLn("Couldn't find the Configuration File");
    platform::ConsoleWriteLn("The Configuration File used = " + usedName);
    if (file.refusal.empty()) platform::ConsoleWriteLn(PlacesTried(configFile));
    return false;
  }
  Configuration read;
  bool found[KeyCount] = {};
  std::string line;
  while (platform::FileReadLine(file, line, toolkit::ShortString::MaxLength)) {  // a read error is fatal in the platform
    const ConfigurationLine applied = ApplyConfigurationLine(line, read);
    if (applied.key >= 0) found[applied.key] = applied.taken;
  }
  platform::FileClose(file);
  platform::ClearIoResult();

  bool complete = true;
  for (bool f : found) complete = complete && f;
  if (!complete) {
    platform::ConsoleWriteLn("Not all File Names were found in the configuration file.");
    platform::ConsoleWriteLn("The Configuration File used = " + usedName);
    platform::ConsoleWriteLn("The not found Name(s) : ");
    for (int k = 0; k < KeyCount; ++k)
      if (!found[k]) platform::ConsoleWriteLn(std::string(Keys[k].key) + " = ");
    platform::ConsoleWriteLn("Add the above lines with the correct file name.");
    return false;
  }
  if (!NamesFromFolder(read, FolderOf(configFile))) {
    platform::ConsoleWriteLn("A name in the configuration file is too long once its folder is put before it.");
    platform::ConsoleWriteLn("The Configuration File used = " + usedName);
    return false;
  }
  configuration = read;
  return true;
}
