#pragma once

#include <string>

// A PostgreSQL server of the test's own: a fresh cluster in a temporary
// folder, listening on 127.0.0.1 only, on a free port, with trust
// authentication. As root the server runs as the `postgres` user (initdb
// refuses root). Stop() (also run at exit and on a fatal signal) stops the
// server and removes the folder.
class PgServer
{
public:
    // False with the reason when no server could be started here.
    static bool Start(std::string* why);
    static void Stop();
    // A new empty database; false with the reason on failure.
    static bool CreateDatabase(const std::string& name, std::string* why);
    // postgresql://postgres@127.0.0.1:PORT/NAME
    static std::string Url(const std::string& database);
};
