#include "catalogue/CatalogueSchema.h"

const std::vector<std::string>& CatalogueSchemaV1()
{
    static const std::vector<std::string> statements{
        "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS folders (path TEXT PRIMARY KEY)",
        // One row per distinct content: files with the same hash share it.
        "CREATE TABLE IF NOT EXISTS records ("
        " sha256 TEXT PRIMARY KEY, size BIGINT NOT NULL, model TEXT NOT NULL,"
        " serial TEXT NOT NULL, test_name TEXT NOT NULL, address INTEGER NOT NULL,"
        " run_start BIGINT NOT NULL, run_end BIGINT NOT NULL, samples INTEGER NOT NULL,"
        " interval_s BIGINT NOT NULL, download_time BIGINT NOT NULL,"
        " excursions INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS channels ("
        " sha256 TEXT NOT NULL, channel INTEGER NOT NULL, unit TEXT NOT NULL,"
        " min_v DOUBLE PRECISION, max_v DOUBLE PRECISION, mean_v DOUBLE PRECISION,"
        " mkt DOUBLE PRECISION, low_limit DOUBLE PRECISION, high_limit DOUBLE PRECISION,"
        " PRIMARY KEY (sha256, channel))",
        // first_sha256 is the tamper baseline: set when the path is first
        // seen (or saved by the program) and never by a later indexing.
        "CREATE TABLE IF NOT EXISTS files ("
        " path TEXT PRIMARY KEY, sha256 TEXT NOT NULL, size BIGINT NOT NULL,"
        " mtime BIGINT NOT NULL, missing INTEGER NOT NULL,"
        " first_sha256 TEXT NOT NULL, first_indexed BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS files_sha256 ON files (sha256)",
        "CREATE INDEX IF NOT EXISTS records_run_start ON records (run_start)",
        "INSERT INTO meta (key, value) VALUES ('schema_version', '1') ON CONFLICT (key) DO "
        "NOTHING",
    };
    return statements;
}

std::vector<std::string> CatalogueUpgradeFrom(int version)
{
    switch (version) {
    case 1:
        // Version 2 keeps the truncated flag and the files it refused. The
        // figures of existing rows lack the flag, so every file is read again
        // at the next indexing (a size no file has forces that).
        return {
            "ALTER TABLE records ADD COLUMN truncated INTEGER NOT NULL DEFAULT 0",
            "CREATE TABLE IF NOT EXISTS refused ("
            " path TEXT PRIMARY KEY, reason TEXT NOT NULL, size BIGINT NOT NULL,"
            " mtime BIGINT NOT NULL)",
            "UPDATE files SET size = -1",
            "UPDATE meta SET value = '2' WHERE key = 'schema_version'",
        };
    case 2:
        // Version 3 keeps the position a study gave each record ("Door",
        // "Shelf 3"), by content, so the label follows the record anywhere.
        return {
            "CREATE TABLE IF NOT EXISTS positions (sha256 TEXT PRIMARY KEY, label TEXT NOT NULL)",
            "UPDATE meta SET value = '3' WHERE key = 'schema_version'",
        };
    case 3:
        // Version 4 keeps each record's bytes once, by content, so a client
        // without the file can still open the run. A row is only ever added:
        // the bytes of a path's first content stay when its file changes.
        return {
            "CREATE TABLE IF NOT EXISTS record_bytes ("
            " sha256 TEXT PRIMARY KEY, size BIGINT NOT NULL, bytes BYTEA NOT NULL)",
            "UPDATE meta SET value = '4' WHERE key = 'schema_version'",
        };
    default:
        return {};
    }
}
