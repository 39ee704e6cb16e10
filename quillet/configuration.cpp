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

}  // namespace

std::string ConfigurationBesideProgram(std::string_view programPath) {
  const std::size_t cut = programPath.find_last_of("/\\");
  std::string name = cut == std::string_view::npos ? std::string() : std::string(programPath.substr(0, cut + 1));
  return name + std::string(ConfigFileName);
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
  return {};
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
  configuration = read;
  return true;
}
