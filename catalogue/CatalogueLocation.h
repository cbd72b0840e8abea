#pragma once

#include <optional>
#include <string>

// Where the catalogue lives. One string chooses the engine:
//   "postgresql://user:password@host:port/database?sslmode=require" (or
//   "postgres://") selects a PostgreSQL server;
//   anything else is the path of an SQLite file; empty means the default file.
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

// Empty for a URL that names no database or host.
std::optional<CatalogueLocation> ParseCatalogueLocation(const std::string& setting);

// The setting that names `location` again: a postgresql:// URL with every part
// percent-encoded (a password may hold '@', ':' or '/'), the SQLite file's
// path, or empty for the default file (so the default keeps following
// QUORVEL_CATALOGUE). ParseCatalogueLocation gives `location` back.
std::string CatalogueSettingOf(const CatalogueLocation& location);
