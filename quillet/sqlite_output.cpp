#include "quillet/sqlite_output.h"

#include <sqlite3.h>

#include <utility>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/exit_signals.h"
#include "platform/io_result.h"
#include "quillet/sqlite_schema.h"

namespace {

// The database being written, for the exit on a fatal error elsewhere; one at a time.
SqliteOutput* liveOutput = nullptr;

void RollBackLiveOutput() {
  if (liveOutput) liveOutput->RollBackForExit();
}

// A call of the library under way. The signals that end the program wait until it returns, so
// that the exit cleanup's rollback never runs in the middle of one on this thread; a signal
// taken by another thread finds the flag set and leaves the undoing to the journal.
class InLibrary {
 public:
  explicit InLibrary(std::atomic<bool>& flag) : flag_(flag) {
    platform::HoldExitSignals(held_);
    flag_ = true;
  }
  ~InLibrary() {
    flag_ = false;
    platform::ReleaseExitSignals(held_);
  }
  InLibrary(const InLibrary&) = delete;
  InLibrary& operator=(const InLibrary&) = delete;

 private:
  std::atomic<bool>& flag_;
  platform::HeldSignals held_;
};

// Text held as code page 437 bytes, in UTF-8 as the JSON output's strings read: ASCII as it
// is, every other byte as its glyph, FFh as the no-break space.
std::string StoredText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x80) out += ch;
    else platform::AppendUtf8(out, byte == 0xFF ? char32_t{0xA0} : platform::Cp437Glyph(byte));
  }
  return out;
}

std::string JoinedLines(const std::vector<std::string>& lines, bool endEach) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !endEach) joined += '\n';
    joined += StoredText(lines[i]);
    if (endEach) joined += '\n';
  }
  return joined;
}

const char* BufferName(decoding::ItemBuffer buffer) { return buffer == decoding::ItemBuffer::User ? "user" : "data"; }

// Binding copies (SQLITE_TRANSIENT): the texts are made for the call.
void BindText(sqlite3_stmt* s, int column, const std::string& text) {
  sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* s, int column, const std::vector<std::uint8_t>& bytes) {
  // An empty buffer is an empty BLOB, not NULL.
  if (bytes.empty()) sqlite3_bind_zeroblob(s, column, 0);
  else sqlite3_bind_blob(s, column, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void BindIdOrNull(sqlite3_stmt* s, int column, std::int64_t id) {
  if (id == 0) sqlite3_bind_null(s, column);
  else sqlite3_bind_int64(s, column, id);
}

// The DOS code nearest to what the library says went wrong.
int IoCodeOfDatabase(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  switch (code & 0xFF) {
    case SQLITE_FULL: return platform::IoDiskWriteError;
    case SQLITE_IOERR:
      return code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ ? platform::IoDiskReadError
                                                                          : platform::IoDiskWriteError;
    case SQLITE_CANTOPEN: {
      const int fromSystem = platform::IoCodeFromErrno(sqlite3_system_errno(db));
      return fromSystem != platform::IoOk ? fromSystem : platform::IoAccessDenied;
    }
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return platform::IoAccessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return platform::IoDiskReadError;
    default: return platform::IoDiskWriteError;
  }
}

}  // namespace

SqliteOutput::~SqliteOutput() { Abandon(); }

int SqliteOutput::Refuse(std::string problem) {
  Abandon();
  failedStatus_ = SqliteRefused;
  problem_ = std::move(problem) + ": refused, the file is left as it was";
  return failedStatus_;
}

int SqliteOutput::Fail(int status, std::string problem) {
  Abandon();
  failedStatus_ = status;
  problem_ = std::move(problem);
  return failedStatus_;
}

int SqliteOutput::FailFromDatabase(std::string_view doing) {
  const int status = IoCodeOfDatabase(db_);
  std::string problem = std::string(doing) + " (" + sqlite3_errmsg(db_) + ")";
  problem += newDatabase_ && !replacement_.fresh.empty() ? ": no database was made" : ": the file is left as it was";
  return Fail(status, std::move(problem));
}

bool SqliteOutput::Exec(const char* sql) {
  const InLibrary inside(inLibrary_);
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteOutput::Prepare(sqlite3_stmt*& statement, const char* sql) {
  const InLibrary inside(inLibrary_);
  return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
}

int SqliteOutput::Open(std::string_view name, std::vector<std::string> traces) {
  traces_ = std::move(traces);
  name_ = std::string(name);
  // An ending signal rolls back what was written; a file size limit is a write error.
  platform::CatchExitSignals();
  // What is there decides how it is written: nothing, an empty file, or one of our databases.
  platform::DosFile existing;
  bool exists = false;
  SqliteFileKind kind = SqliteFileKind::Empty;
  if (platform::FileOpenRead(existing, name, platform::IoErrors::Returned)) {
    exists = true;
    std::string header(100, '\0');
    std::size_t got = 0;
    const bool read = platform::FileBlockRead(existing, header.data(), header.size(), got);
    const int code = platform::IoResult();
    platform::FileClose(existing);
    platform::ClearIoResult();
    if (!read) return Fail(code, "cannot be read (" + std::string(platform::IoErrorPhrase(code)) + ")");
    header.resize(got);
    std::int32_t version = 0;
    kind = SqliteKindOfHeader(header, version);
    switch (kind) {
      case SqliteFileKind::NotSqlite: return Refuse("is not an SQLite database");
      case SqliteFileKind::OtherProgram: return Refuse("is an SQLite database of another program");
      case SqliteFileKind::Newer:
        return Refuse("holds schema version " + std::to_string(version) + ", newer than this program's " +
                      std::to_string(SqliteSchemaVersion));
      case SqliteFileKind::Older:
        return Refuse("holds schema version " + std::to_string(version) + ", which this program does not add to");
      case SqliteFileKind::Empty:
      case SqliteFileKind::Ours: break;
    }
  } else {
    const int code = platform::IoResult();
    if (code != platform::IoFileNotFound) {
      // A directory, a pipe or a device cannot hold a database.
      if (!existing.refusal.empty() || code == platform::IoAccessDenied)
        return Refuse("cannot hold a database (" + std::string(platform::FileOpenErrorPhrase(existing, code)) + ")");
      return Fail(code, "cannot be opened (" + std::string(platform::FileOpenErrorPhrase(existing, code)) + ")");
    }
  }
  platform::ClearIoResult();

  std::string path;
  if (exists) {
    path = platform::ResolveDosPath(name);
  } else {
    // Made under a fresh name beside it, removed on every way out until it is put in place.
    if (!platform::BeginReplace(replacement_, freshFile_, name)) {
      const int code = platform::IoResult();
      return Fail(code, "cannot be created (" + platform::ReplaceFailureText(replacement_, code) + ")");
    }
    if (replacement_.fresh.empty()) return Refuse("cannot hold a database (not a regular file)");
    path = replacement_.fresh;
  }
  newDatabase_ = kind == SqliteFileKind::Empty;
  liveOutput = this;
  platform::AddExitCleanup(RollBackLiveOutput);
  {
    const InLibrary inside(inLibrary_);
    // No URI names and no creation: an existing file that went away is not made anew.
    const int opened = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
      if (!db_) return Fail(platform::IoDiskReadError, "cannot be opened (out of memory)");
      return FailFromDatabase("cannot be opened");
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another run adding to the same file holds it for its whole transaction: wait a little.
    sqlite3_busy_timeout(db_, 2000);
  }
  if (sqlite3_db_readonly(db_, "main") == 1) return Refuse("is write-protected");
  // A page cache of 16 MiB: a bulk load gains little from more (the indexes are sorted in temporary
  // files either way), and the run's memory stays small.
  // A new file is thrown away whole if the run fails, so it needs no journal on the disk and no
  // syncing by the library: its bytes reach the disk before the rename that puts it in place.
  // An existing one keeps the journal mode it has: its journal is what undoes a failed run.
  const char* settings = !replacement_.fresh.empty()
                             ? "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -16384;"
                             : "PRAGMA cache_size = -16384;";
  if (!Exec(settings)) return FailFromDatabase("cannot be set up");
  if (!Exec("BEGIN IMMEDIATE")) return FailFromDatabase("cannot be written");
  inTransaction_ = true;
  if (newDatabase_) {
    const std::string header = "PRAGMA application_id = " + std::to_string(SqliteApplicationId) +
                               "; PRAGMA user_version = " + std::to_string(SqliteSchemaVersion) + ";";
    if (!Exec(SqliteTablesSql) || !Exec(header.c_str())) return FailFromDatabase("cannot be written");
  } else {
    std::string problem;
    {
      const InLibrary inside(inLibrary_);
      problem = SqliteSchemaProblem(db_);
    }
    if (!problem.empty()) return Refuse("is not a database of this program's schema: " + problem);
  }
  const bool prepared =
      Prepare(insertTrace_, "INSERT INTO traces (name, added) VALUES (?1, datetime('now'))") &&
      Prepare(insertMessage_,
              "INSERT INTO messages (trace_id, start_line, kind, number, identity, length, path, buffer_size, mbid, "
              "data_buffer, user_buffer, work_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)") &&
      Prepare(insertItem_,
              "INSERT INTO items (message_id, parent_id, depth, kind, name, value, meaning, buffer, byte_offset, "
              "bit_offset, bit_width, bit_order, raw) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)") &&
      Prepare(insertWarning_,
              "INSERT INTO warnings (message_id, item_id, buffer, number, code, text) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!prepared) return FailFromDatabase("cannot be written");
  return 0;
}

bool SqliteOutput::AddTrace(std::size_t trace) {
  const std::string name = StoredText(trace < traces_.size() ? traces_[trace] : std::string());
  BindText(insertTrace_, 1, name);
  const bool added = sqlite3_step(insertTrace_) == SQLITE_DONE;
  sqlite3_reset(insertTrace_);
  if (!added) return false;
  trace_ = trace;
  traceId_ = sqlite3_last_insert_rowid(db_);
  return true;
}

// The children of group, depth first: a field or group is a row of items, a warning a row of
// warnings that names the group it happened in.
bool SqliteOutput::AddItems(const decoding::ItemTree& items, const decoding::DecodedItem& group,
                            std::int64_t messageId, std::int64_t parentId, int depth) {
  for (const std::uint32_t index : group.children) {
    const decoding::DecodedItem& item = items.At(index);
    if (item.kind == decoding::ItemKind::Warning) {
      sqlite3_stmt* s = insertWarning_;
      sqlite3_bind_int64(s, 1, messageId);
      BindIdOrNull(s, 2, parentId);
      sqlite3_bind_text(s, 3, BufferName(item.buffer), -1, SQLITE_STATIC);
      sqlite3_bind_int(s, 4, item.warningNumber);
      sqlite3_bind_int(s, 5, item.warningCode);
      BindText(s, 6, JoinedLines(item.warningLines, false));
      const bool added = sqlite3_step(s) == SQLITE_DONE;
      sqlite3_reset(s);
      if (!added) return false;
      continue;
    }
    sqlite3_stmt* s = insertItem_;
    const bool isGroup = item.kind == decoding::ItemKind::Group;
    sqlite3_bind_int64(s, 1, messageId);
    BindIdOrNull(s, 2, parentId);
    sqlite3_bind_int(s, 3, depth);
    sqlite3_bind_text(s, 4, isGroup ? "group" : "field", -1, SQLITE_STATIC);
    BindText(s, 5, StoredText(item.name));
    BindText(s, 6, StoredText(item.value));
    BindText(s, 7, StoredText(item.meaning));
    sqlite3_bind_text(s, 8, BufferName(item.buffer), -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 9, item.byteOffset);
    sqlite3_bind_int(s, 10, item.bitOffset);
    sqlite3_bind_int64(s, 11, item.widthBits);
    sqlite3_bind_text(s, 12, item.bigEndian ? "big" : "little", -1, SQLITE_STATIC);
    BindBlob(s, 13, item.bytes);
    const bool added = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    if (!added) return false;
    if (isGroup && !AddItems(items, item, messageId, sqlite3_last_insert_rowid(db_), depth + 1)) return false;
  }
  return true;
}

bool SqliteOutput::Add(std::size_t trace, std::int64_t startLine, const decoding::TraceMessage& m,
                       const decoding::ItemTree& items, const std::vector<std::string>& lines) {
  if (Failed() || !db_) return false;
  bool added = false;
  {
    const InLibrary inside(inLibrary_);
    added = traceId_ != 0 && trace == trace_ ? true : AddTrace(trace);
    if (added) {
      sqlite3_stmt* s = insertMessage_;
      sqlite3_clear_bindings(s);  // a message of the other kind leaves its columns NULL
      sqlite3_bind_int64(s, 1, traceId_);
      sqlite3_bind_int64(s, 2, startLine);
      if (m.MessageNumber != 0) {
        sqlite3_bind_text(s, 3, "header", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 4, m.MessageNumber);
        BindText(s, 5, StoredText(m.Identity.view()));
        sqlite3_bind_int(s, 6, m.LengthByte);
        BindText(s, 7, StoredText(m.Path));
        sqlite3_bind_int(s, 8, m.UserbufferSize);
      } else {
        sqlite3_bind_text(s, 3, "mbid", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 9, m.MbidNumber);
      }
      BindBlob(s, 10, items.dataBytes);
      BindBlob(s, 11, items.userBytes);
      BindText(s, 12, JoinedLines(lines, true));
      added = sqlite3_step(s) == SQLITE_DONE;
      sqlite3_reset(s);
      if (added) added = AddItems(items, items.Root(), sqlite3_last_insert_rowid(db_), 0, 0);
    }
  }
  if (!added) FailFromDatabase("could not be written");
  return added;
}

int SqliteOutput::Finish() {
  if (Failed()) return failedStatus_;
  if (!db_) return 0;
  if (newDatabase_ && !Exec(SqliteIndexesSql)) return FailFromDatabase("could not be written");
  if (!Exec("COMMIT")) return FailFromDatabase("could not be written");
  inTransaction_ = false;
  CloseDatabase();
  if (!replacement_.fresh.empty()) {
    // Another run that made the same new file meanwhile keeps its database.
    if (platform::FileExists(name_))
      return Fail(platform::IoAccessDenied, "was made by another run meanwhile: no database was made");
    if (!platform::CompleteReplace(replacement_, freshFile_) || !platform::CommitReplace(replacement_)) {
      const int code = platform::IoResult();
      return Fail(code, "could not be put in place (" + platform::ReplaceFailureText(replacement_, code) +
                            "): no database was made");
    }
  }
  if (liveOutput == this) liveOutput = nullptr;
  return 0;
}

void SqliteOutput::CloseDatabase() {
  if (!db_) return;
  const InLibrary inside(inLibrary_);
  for (sqlite3_stmt** s : {&insertTrace_, &insertMessage_, &insertItem_, &insertWarning_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  // Closing with a transaction open rolls it back.
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
  sqlite3_close(db_);
  db_ = nullptr;
}

// The library's connection closes before the fresh file's own descriptor: closing that one
// would drop the locks the library holds on the file.
void SqliteOutput::Abandon() {
  CloseDatabase();
  if (!replacement_.fresh.empty()) platform::AbandonReplace(replacement_, freshFile_);
  else if (platform::FileIsOpen(freshFile_)) platform::FileClose(freshFile_);
  if (liveOutput == this) liveOutput = nullptr;
}

void SqliteOutput::RollBackForExit() {
  if (inLibrary_) return;
  CloseDatabase();
}
