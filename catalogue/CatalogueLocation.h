#pragma once

#include <optional>
#include <string>

// Where the catalogue lives. One string chooses the engine:
//   "postgresql://user:password@host:port/database?sslmode=require" (or
//   "postgres://", the scheme in any case) selects a PostgreSQL server;
//   a path ending in ".sqlite" or ".db", or naming an existing file, is an
//   SQLite file; empty means the default file. Nothing else is a catalogue:
//   a mistyped URL taken as a path would make folders named after the
//   password.
struct CatalogueLocation
{
    enum class Engine
    {
        Sqlite,
        Postgresql
    };
    Engine engine = Engine::Sqlite;
    std::string sqlitePath; // absolute
    std::string host;
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;
    std::string options; // the URL's query items as "key=value;key=value"

    // For messages: the file, or the server and database without the password.
    std::string Describe() const;
};

// $QUORVEL_CATALOGUE when set, else the SQLite file
// $XDG_DATA_HOME/quorvel/catalogue.sqlite (~/.local/share/quorvel/...), shared
// by both editions and the command-line tool.
std::string DefaultCatalogueSetting();

// Empty for a setting that is no catalogue: another scheme ("mysql://",
// "postgresql:/"), a URL that names no host or database or has a port beyond
// 65535, or a path that neither ends in ".sqlite"/".db" nor names an existing
// file. Touches nothing on disk.
std::optional<CatalogueLocation> ParseCatalogueLocation(const std::string& setting);

// `setting` as a message, log line or file name may show it: whatever stands
// between the user name and the host is "***" ("postgresql://lab:***@db/x").
// Also for settings that do not parse, where it rather hides too much than too
// little. A setting with no password comes back unchanged.
std::string MaskedCatalogueSetting(const std::string& setting);

// The setting that names `location` again: a postgresql:// URL with every part
// percent-encoded (a password may hold '@', ':' or '/'), the SQLite file's
// path, or empty for the default file (so the default keeps following
// QUORVEL_CATALOGUE). ParseCatalogueLocation gives `location` back.
std::string CatalogueSettingOf(const CatalogueLocation& location);
