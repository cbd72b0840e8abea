#pragma once

#include <string>
#include <vector>

// The catalogue's tables, the same on SQLite and PostgreSQL: only types and
// statements both engines take alike (TEXT, INTEGER, BIGINT, DOUBLE
// PRECISION, BYTEA, INSERT ... ON CONFLICT). SQLite keeps a bound blob as
// it is under any declared type, so BYTEA serves it as well.
//
// A new catalogue is made as version 1 and then upgraded step by step, so the
// path an old catalogue takes is the one every new catalogue takes too.

inline constexpr int kCatalogueSchemaVersion = 4;

// The statements that make a version-1 catalogue (meta row included).
const std::vector<std::string>& CatalogueSchemaV1();

// The statements that take a catalogue from `version` to `version + 1`,
// including the new version in the meta table. Empty past the current one.
std::vector<std::string> CatalogueUpgradeFrom(int version);
