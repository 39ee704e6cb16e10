#include "quillet/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/headless_backend.h"
#include "support/memory_limit.h"
#include "support/test_support.h"

using namespace toolkit;

namespace {

using namespace std::string_literals;

struct ConfigurationTest : ::testing::Test {
  void SetUp() override {
    platform::StartHeadless();
    configuration = Configuration{};
  }
  testsupport::ScopedTempDir dir;
  Configuration configuration;
};

TEST_F(ConfigurationTest, LinesSetTheNamesByTheirKeys) {
  struct Case {
    std::string line;
    int key;               // -1: the line is ignored
    std::string value;
    bool taken = true;     // false: the key's line is unusable and sets nothing
  };
  const std::string hundred(100, 'n');
  const Case cases[] = {
      {"VMI FILE = C:\\DESC\\NET.VMI", 0, "C:\\DESC\\NET.VMI"},
      {"vmi file = net.vmi", 0, "net.vmi"},
      {"   BID FILE=net.bid   ", 1, "net.bid"},
      {"VMI FILE net.vmi", 0, "VMI FILE net.vmi"},   // no "=": the whole line
      {"MSG FILE =", 2, ""},
      {"MODE FILES = base", 3, "base"},               // only the start counts
      {"MODE FILE = a = b", 3, "a = b"},              // up to the first "="
      {"\tMODE FILE = x", -1, ""},                    // a tab is no space
      {"; VMI FILE = x", -1, ""},
      {"", -1, ""},
      {"MODE FILE = " + hundred, 3, hundred.substr(0, 80)},
      // A NUL would end every name made from the value.
      {"MODE FILE = SAMPLE.ver\0junk"s, 3, "", false},
      {"VMI FILE = \0"s, 0, "", false},
      {"VMI FILE\0 = a"s, 0, "a"},                    // before the "=": not in the value
      {"BID FILE " + hundred + "\0"s, 1, ("BID FILE " + hundred).substr(0, 80)},  // cut off with the rest
      {"\0MODE FILE = x"s, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Configuration config;
    const ConfigurationLine applied = ApplyConfigurationLine(c.line, config);
    EXPECT_EQ(applied.key, c.key);
    const ShortString* values[] = {&config.VmiFileName, &config.BidFileName, &config.MsgFileName,
                                   &config.ModeFileName};
    if (c.key >= 0) {
      EXPECT_EQ(applied.taken, c.taken);
      EXPECT_EQ(values[c.key]->str(), c.value);
    }
  }
}

// DSS1 = STANDARD chooses the standard DSS1 reading; any other DSS1 line is ignored as before.
TEST_F(ConfigurationTest, ADss1LineChoosesTheStandardReading) {
  const std::pair<std::string, bool> cases[] = {
      {"DSS1 = STANDARD", true}, {"  dss1=Standard  ", true}, {"DSS1 = DEFAULT", false},
      {"DSS1 = STANDARDS", false}, {"DSS1 STANDARD", false}, {"DSS12 = STANDARD", false},
      {"; DSS1 = STANDARD", false}, {"DSS1 = STAN\0DARD"s, false}};
  for (const auto& [line, standard] : cases) {
    SCOPED_TRACE(line);
    Configuration config;
    EXPECT_EQ(ApplyConfigurationLine(line, config).key, -1);
    EXPECT_EQ(config.Dss1Standard, standard);
  }
  Configuration chosen;
  chosen.Dss1Standard = true;
  EXPECT_TRUE(Dss1StandardChosen(chosen, Dss1Choice::Configured));
  EXPECT_FALSE(Dss1StandardChosen(chosen, Dss1Choice::Default));
  EXPECT_TRUE(Dss1StandardChosen(Configuration{}, Dss1Choice::Standard));
  testsupport::WriteFileBytes("QUILLET.CFG", "VMI FILE = v\r\nBID FILE = b\r\nMSG FILE = m\r\nDSS1 = STANDARD\r\n"
                                             "MODE FILE = base\r\n");
  ASSERT_TRUE(ReadConfiguration(configuration));
  EXPECT_TRUE(configuration.Dss1Standard);
  EXPECT_EQ(configuration.ModeFileName.str(), "base");
}

TEST_F(ConfigurationTest, TheProgramsDirectoryIsCutAfterEitherSlash) {
  EXPECT_EQ(ConfigurationBesideProgram("/opt/quillet/bin/quillet"), "/opt/quillet/bin/QUILLET.CFG");
  EXPECT_EQ(ConfigurationBesideProgram("C:\\TOOLS\\QUILLET.EXE"), "C:\\TOOLS\\QUILLET.CFG");
  EXPECT_EQ(ConfigurationBesideProgram("C:\\TOOLS/bin\\QUILLET.EXE"), "C:\\TOOLS/bin\\QUILLET.CFG");
  EXPECT_EQ(ConfigurationBesideProgram("quillet"), "QUILLET.CFG");
  EXPECT_EQ(ConfigurationBesideProgram(""), "QUILLET.CFG");
}

TEST_F(ConfigurationTest, ACompleteFileInTheCurrentDirectoryIsRead) {
  testsupport::WriteFileBytes("QUILLET.CFG",
                              "; description files\r\nVMI FILE = C:\\DESC\\NET.VMI\r\nBID FILE = net.bid\r\n"
                              "MSG FILE = first\r\nMSG FILE = net.msg\r\n\r\nMODE FILE = C:\\DESC\\NET\r\n");
  ASSERT_TRUE(ReadConfiguration(configuration));
  EXPECT_EQ(configuration.VmiFileName.str(), "C:\\DESC\\NET.VMI");
  EXPECT_EQ(configuration.BidFileName.str(), "net.bid");
  EXPECT_EQ(configuration.MsgFileName.str(), "net.msg");  // the last line of a key wins
  EXPECT_EQ(configuration.ModeFileName.str(), "C:\\DESC\\NET");
  EXPECT_EQ(platform::ConsoleTranscript(), "");
}

TEST_F(ConfigurationTest, MissingKeysAreListedAndNothingIsTaken) {
  struct Case {
    const char* what;
    std::string file;
    std::string missing;  // the lines under "The not found Name(s) : "; empty: the file is complete
  };
  const Case cases[] = {
      {"two missing", "VMI FILE = a\r\nMODE FILE = b\n", "BID FILE = \nMSG FILE = \n"},
      {"MSG alone missing", "VMI FILE = a\r\nBID FILE = b\r\nMODE FILE = c\r\n", "MSG FILE = \n"},
      {"an empty MSG name counts", "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE =\r\nMODE FILE = c\r\n", ""},
      // The rest of a line beyond 255 characters is skipped, not read as a line of its own.
      {"a long line's rest", "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE = c\r\n" + std::string(255, ' ') +
                                 "MODE FILE = d\r\n",
       "MODE FILE = \n"},
      // A line whose value holds a NUL is unusable; the last line of a key decides.
      {"a NUL in a value", "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE = c\r\nMODE FILE = d\0junk\r\n"s,
       "MODE FILE = \n"},
      {"a NUL line after a good one",
       "VMI FILE = a\r\nVMI FILE = b\0\r\nBID FILE = b\r\nMSG FILE = c\r\nMODE FILE = d\r\n"s,
       "VMI FILE = \n"},
      {"a good line after a NUL line",
       "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE =\r\nMODE FILE = \0\r\nMODE FILE = c\r\n"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configuration = Configuration{};
    platform::StartHeadless();
    testsupport::WriteFileBytes("QUILLET.CFG", c.file);
    EXPECT_EQ(ReadConfiguration(configuration), c.missing.empty());
    if (c.missing.empty()) {
      EXPECT_EQ(platform::ConsoleTranscript(), "");
      EXPECT_TRUE(configuration.MsgFileName.empty());
      EXPECT_EQ(configuration.ModeFileName.str(), "c");
      continue;
    }
    EXPECT_EQ(platform::ConsoleTranscript(),
              "Not all File Names were found in the configuration file.\n"
              "The Configuration File used = QUILLET.CFG\n"
              "The not found Name(s) : \n" +
                  c.missing + "Add the above lines with the correct file name.\n");
    EXPECT_TRUE(configuration.VmiFileName.empty());
    EXPECT_TRUE(configuration.ModeFileName.empty());
  }
}

TEST_F(ConfigurationTest, AMissingFileNamesThePlaceBesideTheProgram) {
  EXPECT_FALSE(ReadConfiguration(configuration));
  const std::string beside = ConfigurationBesideProgram(platform::ProgramPath());
  EXPECT_EQ(platform::ConsoleTranscript(), "Couldn't find the Configuration File\n"
                                           "The Configuration File used = " + beside + "\n"
                                           "Looked for: QUILLET.CFG in the current directory, then " + beside +
                                               "; --config FILE names another file\n");
}

TEST_F(ConfigurationTest, AGivenFileIsTheOnlyOneLookedAt) {
  testsupport::WriteFileBytes("QUILLET.CFG", "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE = c\r\nMODE FILE = d\n");
  EXPECT_FALSE(ReadConfiguration(configuration, "other.cfg"));
  EXPECT_EQ(platform::ConsoleTranscript(),
            "Couldn't find the Configuration File\nThe Configuration File used = other.cfg\n"
            "Looked for: other.cfg (given with --config)\n");
}

// A configuration named with --config may sit beside its database anywhere: its names that are
// not absolute are taken from its folder. The searched QUILLET.CFG keeps names as they stand.
TEST_F(ConfigurationTest, AGivenFilesRelativeNamesAreTakenFromItsFolder) {
  ASSERT_EQ(mkdir("db", 0755), 0);
  const std::string lines = "VMI FILE = net.vmi\r\nBID FILE = C:\\DESC\\NET.BID\r\nMSG FILE = /abs/net.msg\r\n"
                            "MODE FILE = sub\\NET\r\n";
  testsupport::WriteFileBytes("db/site.cfg", lines);
  testsupport::WriteFileBytes("QUILLET.CFG", lines);
  struct Case {
    const char* what;
    std::string given;  // --config; empty: the searched QUILLET.CFG
    std::string vmi, bid, msg, mode;
  };
  const Case cases[] = {
      {"the searched file", "", "net.vmi", "C:\\DESC\\NET.BID", "/abs/net.msg", "sub\\NET"},
      {"a file in the current directory", "QUILLET.CFG", "net.vmi", "C:\\DESC\\NET.BID", "/abs/net.msg", "sub\\NET"},
      {"a file in another folder", "db/site.cfg", "db/net.vmi", "C:\\DESC\\NET.BID", "/abs/net.msg", "db/sub\\NET"},
      {"a DOS spelling of the folder", "db\\site.cfg", "db\\net.vmi", "C:\\DESC\\NET.BID", "/abs/net.msg",
       "db\\sub\\NET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configuration = Configuration{};
    ASSERT_TRUE(ReadConfiguration(configuration, c.given)) << platform::ConsoleTranscript();
    EXPECT_EQ(configuration.VmiFileName.str(), c.vmi);
    EXPECT_EQ(configuration.BidFileName.str(), c.bid);
    EXPECT_EQ(configuration.MsgFileName.str(), c.msg);
    EXPECT_EQ(configuration.ModeFileName.str(), c.mode);
  }
}

TEST_F(ConfigurationTest, AnEmptyNameStaysEmptyAndANameTooLongWithItsFolderIsRefused) {
  ASSERT_EQ(mkdir("db", 0755), 0);
  testsupport::WriteFileBytes("db/site.cfg", "VMI FILE = a\r\nBID FILE = b\r\nMSG FILE = c\r\nMODE FILE =\r\n");
  ASSERT_TRUE(ReadConfiguration(configuration, "db/site.cfg"));
  EXPECT_TRUE(configuration.ModeFileName.empty());   // asked for at the first conversion, as ever
  EXPECT_EQ(configuration.VmiFileName.str(), "db/a");

  const std::string folder = std::string(200, 'f') + "/";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  testsupport::WriteFileBytes(folder + "q.cfg", "VMI FILE = " + std::string(70, 'v') + "\r\nBID FILE = b\r\n"
                                                 "MSG FILE = c\r\nMODE FILE = d\r\n");
  platform::StartHeadless();
  configuration = Configuration{};
  EXPECT_FALSE(ReadConfiguration(configuration, folder + "q.cfg"));
  EXPECT_EQ(platform::ConsoleTranscript(),
            "A name in the configuration file is too long once its folder is put before it.\n"
            "The Configuration File used = " + folder + "q.cfg\n");
  EXPECT_TRUE(configuration.VmiFileName.empty());
}

// A file that is there but cannot serve is not called missing: the line says why.
TEST_F(ConfigurationTest, AFileThatIsThereButRefusedSaysWhy) {
  ASSERT_EQ(mkfifo("pipe.cfg", 0644), 0);  // no writer: opening it must not wait for one
  ASSERT_EQ(symlink("loop.cfg", "loop.cfg"), 0);
  ASSERT_EQ(mkdir("dir.cfg", 0755), 0);
  struct Case {
    const char* name;
    const char* first;  // the first line; the second names the file
    bool toldWhere = false;  // a third line says where it was looked for
  };
  const Case cases[] = {
      {"pipe.cfg", "Couldn't open the Configuration File (not a regular file)"},
      {"/dev/null", "Couldn't open the Configuration File (not a regular file)"},
      {"loop.cfg", "Couldn't open the Configuration File (Too many levels of symbolic links)"},
      {"dir.cfg", "Couldn't find the Configuration File", true},  // refused as DOS refuses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StartHeadless();
    EXPECT_FALSE(ReadConfiguration(configuration, c.name));
    EXPECT_EQ(platform::ConsoleTranscript(),
              std::string(c.first) + "\nThe Configuration File used = " + c.name + "\n" +
                  (c.toldWhere ? "Looked for: " + std::string(c.name) + " (given with --config)\n" : ""));
  }
  // Of the two places, the one named is the one that tells.
  ASSERT_EQ(mkfifo("QUILLET.CFG", 0644), 0);
  platform::StartHeadless();
  EXPECT_FALSE(ReadConfiguration(configuration));
  const std::string beside = ConfigurationBesideProgram(platform::ProgramPath());
  EXPECT_EQ(platform::ConsoleTranscript(), "Couldn't find the Configuration File\n"
                                           "The Configuration File used = " + beside + "\n"
                                           "Looked for: QUILLET.CFG in the current directory, then " + beside +
                                               "; --config FILE names another file\n");
}

// A gigabyte without a line end is one long line, cut and skipped, under a limit that holding it
// would break.
TEST_F(ConfigurationTest, ALineWithoutEndIsReadInBoundedMemory) {
  ASSERT_TRUE(testsupport::WriteSparseFile("QUILLET.CFG", "; ", std::uint64_t{1} << 30,
                                           "\r\nVMI FILE = a\r\nBID FILE = b\r\nMSG FILE = c\r\nMODE FILE = d"));
  const int status = testsupport::RunWithMemoryHeadroom(256 << 20, [this] {
    if (!ReadConfiguration(configuration)) return 1;
    return configuration.ModeFileName.str() == "d" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
