/*
 * Supplies the SQLite side of the catalogue test engine. It gives a name for reports, a fresh
 * database path per test name under a per-process temp folder, and a raw Qt connection to the file
 * a setting names.
 */
#include "catalogue/CatalogueLocation.h"
#include "tests/catalogue/CatalogueEngine.h"

#include <filesystem>
#include <unistd.h>

const char* EngineName()
{
    return "SQLite";
}

std::string FreshCatalogueSetting(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvel-catalogue-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + ".sqlite");
    // Removes the database and any write-ahead-log and shared-memory files left by an earlier use
    // of the same name, so each call starts from nothing.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix);
    }
    return file.string();
}

QSqlDatabase RawConnection(const std::string& setting, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    // The setting is parsed as the catalogue parses it, so this connection opens the same file the
    // catalogue uses.
    db.setDatabaseName(QString::fromStdString(ParseCatalogueLocation(setting)->sqlitePath));
    db.open();
    return db;
}
