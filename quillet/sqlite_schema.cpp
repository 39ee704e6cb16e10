/*
 * Holds the SQL that lays out a new database and the two checks an existing file passes before
 * rows are added. The first check reads raw header bytes, before the library opens the file. The
 * second queries the open connection inside the writer's transaction, so no other writer can
 * change the answer before the rows go in. Both compare with the same application id and schema
 * version, which the writer stores in the transaction that creates the tables.
 */
#include "quillet/sqlite_schema.h"

#include <sqlite3.h>

#include <cstring>

// The words in the CHECK lists must match those the writer binds, or its inserts fail. From number
// to mbid the columns of messages allow NULL, because each kind of message fills only its own.
const char SqliteTablesSql[] = R"sql(
CREATE TABLE traces (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  added TEXT NOT NULL
);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  trace_id INTEGER NOT NULL REFERENCES traces(id),
  start_line INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('header', 'mbid')),
  number INTEGER,
  identity TEXT,
  length INTEGER,
  path TEXT,
  buffer_size INTEGER,
  mbid INTEGER,
  data_buffer BLOB NOT NULL,
  user_buffer BLOB NOT NULL,
  work_text TEXT NOT NULL
);
CREATE TABLE items (
  id INTEGER PRIMARY KEY,
  message_id INTEGER NOT NULL REFERENCES messages(id),
  parent_id INTEGER REFERENCES items(id),
  depth INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('group', 'field')),
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  meaning TEXT NOT NULL,
  buffer TEXT NOT NULL CHECK (buffer IN ('data', 'user')),
  byte_offset INTEGER NOT NULL,
  bit_offset INTEGER NOT NULL,
  bit_width INTEGER NOT NULL,
  bit_order TEXT NOT NULL CHECK (bit_order IN ('little', 'big')),
  raw BLOB NOT NULL
);
CREATE TABLE warnings (
  id INTEGER PRIMARY KEY,
  message_id INTEGER NOT NULL REFERENCES messages(id),
  item_id INTEGER REFERENCES items(id),
  buffer TEXT NOT NULL CHECK (buffer IN ('data', 'user')),
  number INTEGER NOT NULL,
  code INTEGER NOT NULL,
  text TEXT NOT NULL
);
)sql";

const char SqliteIndexesSql[] = R"sql(
CREATE INDEX messages_by_trace ON messages(trace_id, start_line);
CREATE INDEX messages_by_number ON messages(number);
CREATE INDEX messages_by_identity ON messages(identity);
CREATE INDEX items_by_message ON items(message_id);
CREATE INDEX items_by_name_value ON items(name, value);
CREATE INDEX items_by_value ON items(value);
CREATE INDEX warnings_by_message ON warnings(message_id);
)sql";

namespace {

constexpr char SqliteMagic[] = "SQLite format 3";  // with its NUL: the header's first 16 bytes
constexpr std::size_t HeaderSize = 100;
constexpr std::size_t UserVersionAt = 60;
constexpr std::size_t ApplicationIdAt = 68;

std::int32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast to unsigned keeps a byte of 80h or more from spreading its sign over the bytes
  // already shifted in. Bytes 00 00 01 02 give 258.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

}  // namespace

SqliteFileKind SqliteKindOfHeader(std::string_view firstBytes, std::int32_t& userVersion) {
  userVersion = 0;
  if (firstBytes.empty()) return SqliteFileKind::Empty;
  // The size is tested first, so the comparison and both reads below stay inside the bytes; 99
  // bytes are already too few.
  if (firstBytes.size() < HeaderSize || std::memcmp(firstBytes.data(), SqliteMagic, sizeof SqliteMagic) != 0)
    return SqliteFileKind::NotSqlite;
  if (BigEndian32(firstBytes, ApplicationIdAt) != SqliteApplicationId) return SqliteFileKind::OtherProgram;
  userVersion = BigEndian32(firstBytes, UserVersionAt);
  if (userVersion > SqliteSchemaVersion) return SqliteFileKind::Newer;
  if (userVersion < SqliteSchemaVersion) return SqliteFileKind::Older;
  return SqliteFileKind::Ours;
}

std::string SqliteSchemaProblem(sqlite3* db) {
  sqlite3_stmt* query = nullptr;
  const char sql[] =
      "SELECT (SELECT application_id FROM pragma_application_id), (SELECT user_version FROM pragma_user_version), "
      "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('traces', 'messages', 'items', "
      "'warnings'))";
  if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK || sqlite3_step(query) != SQLITE_ROW) {
    // The message is copied before the finalize, since a later library call may overwrite it.
    std::string problem = sqlite3_errmsg(db);
    sqlite3_finalize(query);
    return problem;
  }
  const bool ours = sqlite3_column_int(query, 0) == SqliteApplicationId &&
                    sqlite3_column_int(query, 1) == SqliteSchemaVersion;
  const int tables = sqlite3_column_int(query, 2);
  sqlite3_finalize(query);
  if (!ours) return "its header changed while it was opened";
  // Table names are unique in a database, so a count of 4 means each name in the query's list was
  // found; the two must change together.
  if (tables != 4) return "it lacks tables of its schema";
  return {};
}
