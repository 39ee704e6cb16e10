#pragma once
// The readable form of a description database: one YAML document that 'compile' turns back into
// the same bytes.
#include <string>

#include "quilletdb/database_layout.h"

namespace quilletdb {

std::string DecompileDatabase(const DatabaseImage& db);

}  // namespace quilletdb
