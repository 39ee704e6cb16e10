// quillet --decode --format sqlite, the real program on the bundled sample: the tables say what
// the JSON objects say, runs add to a database, and a run that fails or a file that is not
// one of ours leaves the file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "decoding/decoded_items.h"
#include "decoding/trace_message.h"
#include "platform/io_result.h"
#include "quillet/sqlite_output.h"
#include "quillet/sqlite_schema.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

// A query's rows, every value as text (NULL as "NULL"), from a database opened read-only.
Rows Query(const std::string& file, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << file << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      const unsigned char* text = sqlite3_column_text(s, c);
      row.push_back(text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(s, c)))
                         : "NULL");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

std::string One(const std::string& file, const std::string& sql) {
  const Rows rows = Query(file, sql);
  return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "(" + std::to_string(rows.size()) + " rows)";
}

// Runs SQL on a database, for the files made by hand.
void Exec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A message with a warning (a mode the .mod file lacks), for the warnings table.
constexpr const char* BrokenMessage = "   77 BROKEN    LTG-01-02 CP-000001 0600 0010 0003 0004A000  ....\r\nDATA = 01\r\n";

class SqliteOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopySamples(dir.path);
  }
  static testsupport::CommandResult Quillet(const std::string& arguments) {
    return testsupport::RunCommand(testsupport::ProgramPath("quillet") + " " + arguments);
  }
  testsupport::ScopedTempDir dir;
};

// Every item of a JSON object's tree in the order the rows are added: depth first, the
// warnings apart.
void Flatten(const json& items, int depth, int parent, std::vector<json>& fields, std::vector<json>& warnings) {
  for (const json& item : items) {
    if (item["kind"] == "warning") {
      json w = item;
      w["parent"] = parent;
      warnings.push_back(w);
      continue;
    }
    json f = item;
    f["depth"] = depth;
    f["parent"] = parent;
    f.erase("children");
    fields.push_back(f);
    const int self = static_cast<int>(fields.size());
    if (item.contains("children")) Flatten(item["children"], depth + 1, self, fields, warnings);
  }
}

std::string Hex(const std::string& lowerHex) {
  std::string upper = lowerHex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// For both readings of DSS1, the rows are the JSON objects of the same run, item for item.
TEST_F(SqliteOutputTest, TheTablesHoldWhatTheJsonObjectsSay) {
  testsupport::WriteFileBytes("trace.txt", testsupport::ReadFileBytes("trace.txt") + BrokenMessage);
  for (const std::string reading : {"", "--dss1 standard "}) {
    SCOPED_TRACE(reading);
    fs::remove("out.db");
    const testsupport::CommandResult objects = Quillet("--decode " + reading + "--format json --all trace.txt");
    const testsupport::CommandResult rows = Quillet("--decode " + reading + "--format sqlite --output out.db --all trace.txt");
    // A warning is told as it is with the other formats, and its rows land.
    ASSERT_EQ(rows.status, 1) << rows.err;
    EXPECT_EQ(rows.status, objects.status);
    EXPECT_EQ(rows.err, objects.err);
    EXPECT_EQ(rows.out, "");

    std::vector<json> messages;
    std::vector<json> fields;
    std::vector<json> warnings;
    for (std::size_t at = 0; at < objects.out.size();) {
      const std::size_t end = objects.out.find('\n', at);
      const json m = json::parse(objects.out.substr(at, end - at));
      at = end + 1;
      messages.push_back(m);
      std::vector<json> f;
      std::vector<json> w;
      Flatten(m["items"], 0, 0, f, w);
      // Parents are counted within the message; the table counts across all of them.
      for (json& item : f) {
        if (item["parent"] != 0) item["parent"] = item["parent"].get<int>() + static_cast<int>(fields.size());
        item["message"] = messages.size();
      }
      for (json& item : w) {
        if (item["parent"] != 0) item["parent"] = item["parent"].get<int>() + static_cast<int>(fields.size());
        item["message"] = messages.size();
      }
      fields.insert(fields.end(), f.begin(), f.end());
      warnings.insert(warnings.end(), w.begin(), w.end());
    }
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(One("out.db", "SELECT count(*) FROM traces"), "1");
    EXPECT_EQ(One("out.db", "SELECT name FROM traces"), "trace.txt");

    const Rows m = Query("out.db",
                         "SELECT id, trace_id, start_line, kind, ifnull(number, ''), ifnull(identity, ''), ifnull(length, ''), "
                         "ifnull(path, ''), ifnull(buffer_size, ''), ifnull(mbid, ''), hex(data_buffer), hex(user_buffer), "
                         "work_text FROM messages ORDER BY id");
    ASSERT_EQ(m.size(), messages.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
      const json& o = messages[i];
      SCOPED_TRACE(o.dump());
      const bool header = o["kind"] == "header";
      std::string text;
      for (const json& line : o["lines"]) text += line.get<std::string>() + "\n";
      const std::vector<std::string> expected = {
          std::to_string(i + 1), "1", std::to_string(o["line"].get<int>()), o["kind"],
          header ? std::to_string(o["number"].get<int>()) : "", header ? o["identity"].get<std::string>() : "",
          header ? std::to_string(o["length"].get<int>()) : "", header ? o["path"].get<std::string>() : "",
          header ? std::to_string(o["bufferSize"].get<int>()) : "", header ? "" : std::to_string(o["mbid"].get<int>()),
          Hex(o["data"]), Hex(o["user"]), text};
      EXPECT_EQ(m[i], expected);
    }

    const Rows items = Query("out.db",
                             "SELECT id, message_id, ifnull(parent_id, 0), depth, kind, name, value, meaning, buffer, "
                             "byte_offset, bit_offset, bit_width, bit_order, hex(raw) FROM items ORDER BY id");
    ASSERT_EQ(items.size(), fields.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const json& f = fields[i];
      SCOPED_TRACE(f.dump());
      const std::vector<std::string> expected = {
          std::to_string(i + 1), std::to_string(f["message"].get<int>()), std::to_string(f["parent"].get<int>()),
          std::to_string(f["depth"].get<int>()), f["kind"], f["name"], f["value"], f["meaning"], f["buffer"],
          std::to_string(f["byte"].get<int>()), std::to_string(f["bit"].get<int>()), std::to_string(f["bits"].get<int>()),
          f["order"], Hex(f["bytes"])};
      EXPECT_EQ(items[i], expected);
    }

    const Rows w = Query("out.db", "SELECT message_id, ifnull(item_id, 0), buffer, number, code, text FROM warnings ORDER BY id");
    ASSERT_EQ(w.size(), warnings.size());
    ASSERT_GE(w.size(), 1u);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const json& o = warnings[i];
      std::string text;
      for (const json& line : o["lines"]) text += (text.empty() ? "" : "\n") + line.get<std::string>();
      EXPECT_EQ(w[i], (std::vector<std::string>{std::to_string(o["message"].get<int>()), std::to_string(o["parent"].get<int>()),
                                                 o["buffer"], std::to_string(o["number"].get<int>()),
                                                 std::to_string(o["code"].get<int>()), text}));
    }
  }
  // The standard reading's malformation is a warning inside its group.
  EXPECT_EQ(One("out.db", "SELECT i.name FROM warnings w JOIN items i ON i.id = w.item_id WHERE w.number = 0"),
            "Protocol profile");
}

// A known field where the sample puts it, and the tree's shape as every row of it holds.
TEST_F(SqliteOutputTest, AnItemIsPlacedOnItsBytesAndItsParentIsAGroupOneLevelUp) {
  std::vector<std::string> folder = FolderNames(".");
  ASSERT_EQ(Quillet("--decode --dss1 standard --format sqlite --output out.db trace.txt").status, 0);
  EXPECT_EQ(Query("out.db",
                  "SELECT m.start_line, i.value, i.byte_offset, i.bit_width, hex(i.raw), p.meaning, p.depth, i.depth "
                  "FROM items i JOIN items p ON p.id = i.parent_id JOIN messages m ON m.id = i.message_id "
                  "WHERE i.name = 'Digits'"),
            (Rows{{"14", "4711", "13", "32", "34373131", "Called party number", "0", "1"}}));
  EXPECT_EQ(Query("out.db", "SELECT name, value, byte_offset, bit_width, hex(raw) FROM items WHERE name = 'call_ref'"),
            (Rows{{"call_ref", "1234", "2", "16", "3412"}}));
  EXPECT_EQ(One("out.db",
                "SELECT count(*) FROM items c LEFT JOIN items p ON p.id = c.parent_id "
                "WHERE (c.parent_id IS NULL AND c.depth != 0) OR (c.parent_id IS NOT NULL AND "
                "(p.id IS NULL OR p.kind != 'group' OR p.message_id != c.message_id OR c.depth != p.depth + 1 OR p.id > c.id))"),
            "0");
  EXPECT_EQ(One("out.db", "PRAGMA user_version"), std::to_string(SqliteSchemaVersion));
  EXPECT_EQ(One("out.db", "PRAGMA application_id"), std::to_string(SqliteApplicationId));
  EXPECT_EQ(One("out.db", "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"), "7");
  // The new file was put in place: nothing else is left in the folder.
  folder.push_back("out.db");
  std::sort(folder.begin(), folder.end());
  EXPECT_EQ(FolderNames("."), folder);
}

// A second run adds a trace and its rows and changes none of the first run's; a filter picks
// the rows as it picks the other formats' messages.
TEST_F(SqliteOutputTest, ASecondRunAddsItsTracesToTheSameFile) {
  ASSERT_EQ(Quillet("--decode --format sqlite --output out.db --all trace.txt").status, 0);
  const Rows traces = Query("out.db", "SELECT id, name, added FROM traces");
  const Rows messages = Query("out.db", "SELECT * FROM messages");
  const Rows items = Query("out.db", "SELECT * FROM items");
  fs::copy_file("trace.txt", "copy.txt");
  const testsupport::CommandResult second =
      Quillet("--decode --format sqlite --output out.db --message 1,4 trace.txt copy.txt");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(Query("out.db", "SELECT id, name FROM traces"), (Rows{{"1", "trace.txt"}, {"2", "trace.txt"}, {"3", "copy.txt"}}));
  EXPECT_EQ(Query("out.db", "SELECT id, name, added FROM traces WHERE id = 1"), traces);
  EXPECT_EQ(Query("out.db", "SELECT * FROM messages WHERE trace_id = 1"), messages);
  EXPECT_EQ(Query("out.db", "SELECT * FROM items WHERE id <= " + std::to_string(items.size())), items);
  EXPECT_EQ(Query("out.db", "SELECT trace_id, number FROM messages WHERE trace_id > 1 ORDER BY id"),
            (Rows{{"2", "1"}, {"2", "4"}, {"3", "1"}, {"3", "4"}}));
  EXPECT_EQ(One("out.db", "SELECT count(DISTINCT message_id) FROM items WHERE message_id > " + std::to_string(messages.size())),
            "4");
  // A run whose filter matches nothing adds nothing, with the status that says so.
  EXPECT_EQ(Quillet("--decode --format sqlite --output out.db --message 99 trace.txt").status, 3);
  EXPECT_EQ(One("out.db", "SELECT count(*) FROM traces"), "3");
}

// The rows do not depend on how the messages were converted: on one thread, on several (the
// rows of each batch held until the batches before it are in), or read from a pipe.
TEST_F(SqliteOutputTest, ThreadsAndStandardInputAddTheRowsOfOneThread) {
  {
    // Many batches' worth of the sample's messages, so that the workers take turns.
    const std::string sample = testsupport::ReadFileBytes("trace.txt");
    std::string big;
    for (int i = 0; i < 400; ++i) big += sample;
    testsupport::WriteFileBytes("big.txt", big);
  }
  const std::string all = "SELECT m.start_line, m.number, m.mbid, m.identity, hex(m.data_buffer), m.work_text, "
                          "(SELECT group_concat(i.name || '=' || i.value || '@' || i.byte_offset, ';') FROM items i "
                          "WHERE i.message_id = m.id), (SELECT count(*) FROM warnings w WHERE w.message_id = m.id) "
                          "FROM messages m ORDER BY m.id";
  struct Case {
    const char* database;
    const char* how;
  } cases[] = {
      {"one.db", "--threads 1 big.txt"},
      {"four.db", "--threads 4 big.txt"},
      {"pipe.db", "--threads 3 - < big.txt"},
  };
  Rows first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const testsupport::CommandResult r =
        Quillet(std::string("--decode --format sqlite --output ") + c.database + " " + c.how);
    ASSERT_EQ(r.status, 0) << r.err;
    const Rows rows = Query(c.database, all);
    ASSERT_GT(rows.size(), 2000u);
    if (first.empty()) first = rows;
    else EXPECT_EQ(rows, first);
  }
}

// A trace large enough that its rows pass a file size limit: the write fails, the run's status
// is the I/O error's, and the file is byte for byte what it was (or, when it was new, absent).
TEST_F(SqliteOutputTest, ARunThatFailsLeavesTheFileAsItWas) {
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  std::string big;
  for (int i = 0; i < 400; ++i) big += sample;
  testsupport::WriteFileBytes("big.txt", big);
  ASSERT_EQ(Quillet("--decode --format sqlite --output out.db trace.txt").status, 0);
  const std::string before = testsupport::ReadFileBytes("out.db");
  const std::vector<std::string> folder = FolderNames(".");
  // In blocks of 1024 bytes: room for the small database, not for the big one.
  const std::string limited = "ulimit -f 200; " + testsupport::ProgramPath("quillet");
  struct Case {
    const char* file;
    bool existed;
  };
  for (const Case c : {Case{"out.db", true}, Case{"new.db", false}}) {
    SCOPED_TRACE(c.file);
    const testsupport::CommandResult failed =
        testsupport::RunCommand(limited + " --decode --format sqlite --output " + c.file + " --all trace.txt big.txt");
    EXPECT_EQ(failed.status, 101) << failed.err;
    EXPECT_NE(failed.err.find(std::string("quillet: ") + c.file + ": could not be written ("), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out, "");
    if (c.existed) {
      EXPECT_EQ(testsupport::ReadFileBytes(c.file), before);
    }
    EXPECT_EQ(FolderNames("."), folder);  // no journal, no fresh file, no new database
  }
  // The same run without the limit lands.
  EXPECT_EQ(Quillet("--decode --format sqlite --output out.db trace.txt big.txt").status, 0);
  EXPECT_EQ(One("out.db", "SELECT count(*) FROM messages"), std::to_string(7 + 7 + 400 * 7));
}

// Without a configuration nothing converts: the status is the warning's as in the other
// formats, and no database is made for it.
TEST_F(SqliteOutputTest, ARunWithoutItsConfigurationMakesNoDatabase) {
  fs::remove("QUILLET.CFG");
  const testsupport::CommandResult run = Quillet("--decode --format sqlite --output new.db trace.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("QUILLET.CFG"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("new.db"));
}

// A run ended by a signal in the middle of its rows rolls them back on the way out: no journal
// stays beside the file for the next opening to undo, and a new file is not left behind.
TEST_F(SqliteOutputTest, ARunEndedByASignalLeavesTheFileAsItWas) {
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  std::string big;
  for (int i = 0; i < 20000; ++i) big += sample;  // seconds of rows, far longer than the wait
  testsupport::WriteFileBytes("big.txt", big);
  ASSERT_EQ(Quillet("--decode --format sqlite --output out.db trace.txt").status, 0);
  const std::string before = testsupport::ReadFileBytes("out.db");
  const std::vector<std::string> folder = FolderNames(".");
  for (const char* file : {"out.db", "new.db"}) {
    SCOPED_TRACE(file);
    const testsupport::CommandResult run = testsupport::RunCommand(
        testsupport::ProgramPath("quillet") + " --decode --format sqlite --output " + file +
        " big.txt & p=$!; sleep 0.5; kill -TERM $p; wait $p");
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_EQ(testsupport::ReadFileBytes("out.db"), before);
    EXPECT_EQ(FolderNames("."), folder);
  }
}

// The writer dropped before it finished, as when a fatal error elsewhere unwinds the run, or
// the program's exit cleanups run: what it added is rolled back, and a new file never appears.
TEST_F(SqliteOutputTest, AWriterThatDoesNotFinishLeavesNothing) {
  ASSERT_EQ(Quillet("--decode --format sqlite --output out.db trace.txt").status, 0);
  const std::string before = testsupport::ReadFileBytes("out.db");
  const std::vector<std::string> folder = FolderNames(".");
  decoding::TraceMessage message;
  message.MessageNumber = 9;
  decoding::ItemTree items;
  decoding::DecodedItem field;
  field.name = "field";
  field.value = "01";
  items.Add(field);
  for (const bool exitCleanup : {false, true}) {
    for (const char* file : {"out.db", "new.db"}) {
      SCOPED_TRACE(std::string(file) + (exitCleanup ? " at the exit" : " dropped"));
      {
        SqliteOutput output;
        ASSERT_EQ(output.Open(file, {"trace.txt"}), 0) << output.Problem();
        ASSERT_TRUE(output.Add(0, 3, message, items, {"line"}));
        if (exitCleanup) platform::RunShutdownHook();
      }
      EXPECT_EQ(testsupport::ReadFileBytes("out.db"), before);
      EXPECT_EQ(FolderNames("."), folder);
    }
  }
}

// Only a missing file, an empty one or one of our databases is written; anything else is
// refused before a byte of it changes, with status 2 and a line that says why.
TEST_F(SqliteOutputTest, AFileThatIsNotOneOfOurDatabasesIsRefusedAndLeftAlone) {
  ASSERT_EQ(Quillet("--decode --format sqlite --output ours.db trace.txt").status, 0);
  Exec("other.db", "CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  fs::copy_file("ours.db", "newer.db");
  Exec("newer.db", "PRAGMA user_version = 2");
  fs::copy_file("ours.db", "lacking.db");
  Exec("lacking.db", "DROP TABLE warnings");
  testsupport::WriteFileBytes("short.db", "SQLite format 3");
  fs::create_directory("folder.db");
  struct Case {
    const char* file;
    const char* told;
  };
  const Case cases[] = {
      {"trace.txt", "trace.txt: is not an SQLite database: refused, the file is left as it was"},
      {"short.db", "short.db: is not an SQLite database: refused"},
      {"other.db", "other.db: is an SQLite database of another program: refused"},
      {"newer.db", "newer.db: holds schema version 2, newer than this program's 1: refused"},
      {"lacking.db", "lacking.db: is not a database of this program's schema: it lacks tables of its schema: refused"},
      {"folder.db", "folder.db: cannot hold a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool folder = fs::is_directory(c.file);
    const std::string before = folder ? "" : testsupport::ReadFileBytes(c.file);
    const std::vector<std::string> names = FolderNames(".");
    const testsupport::CommandResult run = Quillet(std::string("--decode --format sqlite --output ") + c.file + " trace.txt");
    EXPECT_EQ(run.status, SqliteRefused);
    EXPECT_EQ(run.err.rfind(std::string("quillet: ") + c.told, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    if (!folder) {
      EXPECT_EQ(testsupport::ReadFileBytes(c.file), before);
    }
    EXPECT_EQ(FolderNames("."), names);
  }
  // An empty file, as a script's mktemp leaves it, becomes a database.
  testsupport::WriteFileBytes("empty.db", "");
  ASSERT_EQ(Quillet("--decode --format sqlite --output empty.db trace.txt").status, 0);
  EXPECT_EQ(One("empty.db", "SELECT count(*) FROM messages"), "7");
}

// The example queries of the documentation, run against the database it says they were run
// against, give the results it shows (as sqlite3 -header lists them).
TEST_F(SqliteOutputTest, TheDocumentedQueriesGiveTheDocumentedResults) {
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  testsupport::WriteFileBytes("monday.txt", sample);
  testsupport::WriteFileBytes("tuesday.txt", sample + sample + sample);
  for (const char* trace : {"monday.txt", "tuesday.txt"})
    ASSERT_EQ(Quillet(std::string("--decode --dss1 standard --format sqlite --output archive.db ") + trace).status, 0);
  const std::string doc = testsupport::ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/docs/sqlite.md");
  const std::string sqlStart = "```sql\n";
  const std::string textStart = "```text\n";
  int queries = 0;
  for (std::size_t at = doc.find(sqlStart); at != std::string::npos; at = doc.find(sqlStart, at)) {
    at += sqlStart.size();
    const std::size_t sqlEnd = doc.find("```", at);
    const std::string sql = doc.substr(at, sqlEnd - at);
    // Only the queries shown with their results: the other engines' examples have none.
    const std::size_t next = doc.find("```", sqlEnd + 3);
    if (doc.compare(next, textStart.size(), textStart) != 0 || doc.find_first_not_of(" \n", sqlEnd + 3) != next) continue;
    const std::size_t resultStart = next + textStart.size();
    const std::string shown = doc.substr(resultStart, doc.find("```", resultStart) - resultStart);
    SCOPED_TRACE(sql);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2("archive.db", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::string listed;
    for (int c = 0; c < sqlite3_column_count(s); ++c) listed += (c > 0 ? "|" : "") + std::string(sqlite3_column_name(s, c));
    listed += "\n";
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* text = sqlite3_column_text(s, c);
        listed += (c > 0 ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
      }
      listed += "\n";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(listed, shown);
    ++queries;
  }
  EXPECT_EQ(queries, 3);  // the three the documentation promises, none lost to its layout
}

TEST_F(SqliteOutputTest, CommandLineErrors) {
  struct Case {
    const char* arguments;
    const char* told;
  };
  const Case cases[] = {
      {"--decode --format sqlite trace.txt", "--format sqlite needs --output FILE"},
      {"--decode --output out.db trace.txt", "--output is for --format sqlite"},
      {"--decode --format json --output out.db trace.txt", "--output is for --format sqlite"},
      {"--decode --format sqlite --lf --output out.db trace.txt", "--lf is for the text format"},
      {"--decode --format sqlite --output out.db --output b.db trace.txt", "--output is given twice"},
      {"--decode --format sqlite --output - trace.txt", "a database cannot go to standard output"},
      {"--output out.db trace.txt", "--output needs --decode"},
      {"--decode --format sqlite --output= trace.txt", "--output needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const testsupport::CommandResult run = Quillet(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("out.db"));
  }
}

}  // namespace
