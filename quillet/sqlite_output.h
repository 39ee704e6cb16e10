#pragma once
// quillet --decode --format sqlite: the converted messages of a run written into an SQLite
// database (the tables of quillet/sqlite_schema.h), all of them in one transaction, so that a
// run that fails leaves the file as it was. A new file is written under a fresh name beside it
// and renamed into place at the end, so that it does not exist after a failed run; an existing
// one is added to in place, its rollback journal undoing what a failed run wrote.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoded_items.h"
#include "decoding/trace_message.h"
#include "platform/dos_files.h"
#include "platform/replace_files.h"

struct sqlite3;
struct sqlite3_stmt;

// The status of a run whose database file was refused before anything was written: it is named
// on the command line, like a bad option.
constexpr int SqliteRefused = 2;

class SqliteOutput {
 public:
  SqliteOutput() = default;
  SqliteOutput(const SqliteOutput&) = delete;
  SqliteOutput& operator=(const SqliteOutput&) = delete;
  // A run that did not finish: what it wrote is rolled back, a new file removed.
  ~SqliteOutput();

  // Opens the database named (or begins a new one) for the messages of these traces: 0, or the
  // run's status when it cannot be (SqliteRefused, or the I/O error's code); Problem() says why.
  int Open(std::string_view name, std::vector<std::string> traces);
  // A converted message of traces[trace], with its items and work-file lines. Called in trace
  // order from one thread. False once the database failed: nothing more is added.
  bool Add(std::size_t trace, std::int64_t startLine, const decoding::TraceMessage& message,
           const decoding::ItemTree& items, const std::vector<std::string>& lines);
  bool Failed() const { return failedStatus_ != 0; }
  // Commits what was added: 0, or the I/O error's code when the database failed (the file is
  // then as it was before the run).
  int Finish();
  // Why Open, Add or Finish failed: a sentence for standard error, after the file's name.
  const std::string& Problem() const { return problem_; }

  // For the exit on a fatal error or a signal: what was written is rolled back. Should even
  // that not happen (the program killed outright), the journal left beside the file undoes it
  // at the next opening.
  void RollBackForExit();

 private:
  int Refuse(std::string problem);
  int Fail(int status, std::string problem);
  int FailFromDatabase(std::string_view doing);
  bool Exec(const char* sql);
  bool Prepare(sqlite3_stmt*& statement, const char* sql);
  bool AddTrace(std::size_t trace);
  bool AddItems(const decoding::ItemTree& items, const decoding::DecodedItem& group, std::int64_t messageId,
                std::int64_t parentId, int depth);
  void CloseDatabase();
  void Abandon();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertTrace_ = nullptr;
  sqlite3_stmt* insertMessage_ = nullptr;
  sqlite3_stmt* insertItem_ = nullptr;
  sqlite3_stmt* insertWarning_ = nullptr;
  std::vector<std::string> traces_;
  std::string name_;
  bool newDatabase_ = false;     // the schema is made by this run
  bool inTransaction_ = false;
  platform::FileReplacement replacement_;  // a new file: written under its fresh name
  platform::DosFile freshFile_;            // held open until the fresh file is put in place
  std::size_t trace_ = 0;        // the trace the last message came from
  std::int64_t traceId_ = 0;     // its row; 0 before the first message
  int failedStatus_ = 0;
  std::string problem_;
  // A call of the library is under way: read by the exit cleanup, which may run in a signal
  // handler or, once the run has threads, on another thread.
  std::atomic<bool> inLibrary_{false};
};
