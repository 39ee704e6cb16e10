#pragma once
// The tables of quillet's SQLite databases (docs/sqlite.md describes every column), and how a
// file is recognised as one of them before anything is written to it.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

// Kept in the file's header: PRAGMA application_id tells our databases from any other SQLite
// file, PRAGMA user_version the layout of the tables.
constexpr std::int32_t SqliteApplicationId = 0x51756C74;  // "Qult"
constexpr std::int32_t SqliteSchemaVersion = 1;

// The tables, and their indexes apart: a new database gets its indexes after its rows, which
// sorts once instead of inserting into every index row by row.
extern const char SqliteTablesSql[];
extern const char SqliteIndexesSql[];

// What the first bytes of an existing file say about it.
enum class SqliteFileKind : std::uint8_t {
  Empty,         // no byte yet: taken as a new database
  Ours,          // this schema's version
  NotSqlite,     // anything that is not an SQLite database
  OtherProgram,  // an SQLite database of another application id
  Newer,         // ours, of a later schema version
  Older,         // ours, of a version this program does not add to
};

// From the file's first bytes (its size when shorter than the 100-byte header); the header's
// application id and user version say the rest.
SqliteFileKind SqliteKindOfHeader(std::string_view firstBytes, std::int32_t& userVersion);

// Once opened: whether the database holds every table of the schema under its own header, for
// a file whose header bytes looked right. Empty when it does, else why not.
std::string SqliteSchemaProblem(sqlite3* db);
