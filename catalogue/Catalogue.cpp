#include "catalogue/Catalogue.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "catalogue/SqlUtil.h"
#include "diag/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_connections{0};

// PostgreSQL serialises schema work of concurrent first starts with this key.
constexpr int kSchemaLockKey = 0x51C7A106;

// Absolute and without "." or "..", but links are not resolved: a record
// reached through a link keeps the name the user gave it.
std::string Normalized(const fs::path& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) {
        p = p.parent_path();
    }
    return p.string();
}

bool IsUnder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

// Record candidates below `folder`, in name order, skipping what cannot be read.
void CollectCandidates(const std::string& folder, std::set<std::string>& out)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsRecordCandidate(it->path())) {
            out.insert(Normalized(it->path()));
        }
    }
    if (ec && diag::Enabled()) {
        diag::Write(diag::Level::Warning, "catalogue",
                    "cannot walk " + folder + ": " + ec.message());
    }
}

// An existing SQLite file this process may not change, itself or its folder
// (where the journal goes): opened for writing it fails, yet it can be read.
bool SqliteReadOnly(const CatalogueLocation& location)
{
    if (location.engine != CatalogueLocation::Engine::Sqlite) {
        return false;
    }
    const fs::path file(location.sqlitePath);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return false;
    }
    if (::access(file.c_str(), W_OK) != 0 || ::access(file.parent_path().c_str(), W_OK) != 0) {
        return true;
    }
    // A read-only open leaves the journal and shared-memory files it made with
    // the catalogue's mode of then; with the catalogue writable again, they
    // must be too, or every write fails "readonly database".
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path side(location.sqlitePath + suffix);
        if (fs::exists(side, ec) && ::access(side.c_str(), W_OK) != 0) {
            fs::permissions(side, fs::status(file, ec).permissions(), ec);
            if (::access(side.c_str(), W_OK) != 0) {
                return true;
            }
        }
    }
    return false;
}

struct KnownFile
{
    FileStamp stamp;
    bool missing = false;
};

} // namespace

std::unique_ptr<Catalogue> Catalogue::Open(const std::string& setting, std::string* error)
{
    std::unique_ptr<Catalogue> catalogue(new Catalogue());
    const std::optional<CatalogueLocation> location = ParseCatalogueLocation(setting);
    if (!location) {
        if (error != nullptr) {
            *error = "not a catalogue location: " + setting;
        }
        return nullptr;
    }
    catalogue->m_location = *location;
    catalogue->m_connection = QString("quorvel-catalogue-%1").arg(g_connections.fetch_add(1) + 1);
    catalogue->m_readOnly = SqliteReadOnly(*location);
    std::string why;
    if (catalogue->m_readOnly ? !catalogue->Connect(&why) || !catalogue->PrepareReadOnly(&why)
                              : !catalogue->Connect(&why) || !catalogue->Prepare(&why)) {
        if (diag::Enabled()) {
            diag::Write(diag::Level::Error, "catalogue", why);
        }
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    if (!catalogue->m_readOnly) {
        AddPendingRecords(*catalogue);
    }
    return catalogue;
}

Catalogue::~Catalogue()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool Catalogue::Connect(std::string* error)
{
    const bool sqlite = m_location.engine == CatalogueLocation::Engine::Sqlite;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_connection);
    }
    if (!db.isValid()) {
        *error = std::string("the Qt SQL driver for ") + (sqlite ? "SQLite" : "PostgreSQL") +
                 " is not installed";
        return false;
    }
    if (sqlite) {
        const QFileInfo file(QString::fromStdString(m_location.sqlitePath));
        QDir().mkpath(file.absolutePath());
        db.setDatabaseName(file.absoluteFilePath());
        // Another process writing waits this long before "database is locked".
        db.setConnectOptions(m_readOnly ? "QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"
                                        : "QSQLITE_BUSY_TIMEOUT=5000");
    } else {
        db.setHostName(QString::fromStdString(m_location.host));
        db.setPort(m_location.port);
        db.setDatabaseName(QString::fromStdString(m_location.database));
        db.setUserName(QString::fromStdString(m_location.user));
        db.setPassword(QString::fromStdString(m_location.password));
        QString options = QString::fromStdString(m_location.options);
        if (!options.contains("connect_timeout")) {
            options += QString(options.isEmpty() ? "" : ";") + "connect_timeout=5";
        }
        db.setConnectOptions(options);
    }
    if (!db.open()) {
        *error = "cannot open the catalogue " + m_location.Describe() + ": " +
                 db.lastError().text().toStdString();
        return false;
    }
    if (!sqlite) {
        // The server's notices ("relation exists, skipping") are not the user's business.
        QSqlQuery(db).exec("SET client_min_messages = WARNING");
    }
    return true;
}

bool Catalogue::Prepare(std::string* error)
{
    const bool sqlite = m_location.engine == CatalogueLocation::Engine::Sqlite;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // A file that is not an SQLite database opens fine and fails here.
    if (sqlite &&
        (!query.exec("PRAGMA journal_mode=WAL") || !query.exec("PRAGMA synchronous=NORMAL"))) {
        *error = "the catalogue " + m_location.Describe() +
                 " cannot be used (damaged, not a catalogue, or locked by another program): " +
                 query.lastError().text().toStdString();
        return false;
    }
    int version = 0;
    // A complete catalogue needs no schema work at all: on PostgreSQL even a
    // CREATE ... IF NOT EXISTS locks the table, and so can deadlock with
    // another client's writes.
    if (query.exec("SELECT value FROM meta WHERE key = 'schema_version'") && query.next() &&
        query.value(0).toInt() == kCatalogueSchemaVersion) {
        return true;
    }
    const bool done = Transaction([&] {
        if (!sqlite &&
            !query.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey))) {
            return Fail("lock the schema", query.lastError());
        }
        // Another client may have made the tables while this one waited.
        if (!sqlite &&
            query.exec("SELECT COUNT(*) FROM information_schema.tables"
                       " WHERE table_schema = current_schema() AND table_name = 'meta'") &&
            query.next() && query.value(0).toInt() > 0 &&
            query.exec("SELECT value FROM meta WHERE key = 'schema_version'") && query.next() &&
            query.value(0).toInt() >= kCatalogueSchemaVersion) {
            version = query.value(0).toInt();
            return true;
        }
        for (const std::string& sql : CatalogueSchemaV1()) {
            if (!query.exec(QString::fromStdString(sql))) {
                return Fail("create the tables", query.lastError());
            }
        }
        if (!query.exec("SELECT value FROM meta WHERE key = 'schema_version'") || !query.next()) {
            return Fail("read the schema version", query.lastError());
        }
        version = query.value(0).toInt();
        while (version < kCatalogueSchemaVersion) {
            for (const std::string& sql : CatalogueUpgradeFrom(version)) {
                if (!query.exec(QString::fromStdString(sql))) {
                    return Fail("upgrade the catalogue from version " + std::to_string(version),
                                query.lastError());
                }
            }
            ++version;
        }
        return true;
    });
    if (!done) {
        *error = "the catalogue " + m_location.Describe() +
                 " cannot be used (damaged, not a catalogue, or locked by another program): " +
                 m_lastError;
        return false;
    }
    if (version > kCatalogueSchemaVersion) {
        *error = "the catalogue " + m_location.Describe() +
                 " was made by a newer program (version " + std::to_string(version) + ")";
        return false;
    }
    return true;
}

bool Catalogue::PrepareReadOnly(std::string* error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec("SELECT value FROM meta WHERE key = 'schema_version'") || !query.next()) {
        *error = "the catalogue " + m_location.Describe() +
                 " is read-only and cannot be used (damaged, not a catalogue, or locked by another"
                 " program): " +
                 query.lastError().text().toStdString();
        return false;
    }
    if (const int version = query.value(0).toInt(); version != kCatalogueSchemaVersion) {
        *error = "the catalogue " + m_location.Describe() + " is read-only and of version " +
                 std::to_string(version) + ", which this program cannot read without changing it";
        return false;
    }
    if (diag::Enabled()) {
        diag::Write(diag::Level::Warning, "catalogue", m_location.Describe() + " is read-only");
    }
    return true;
}

int Catalogue::SchemaVersion()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec("SELECT value FROM meta WHERE key = 'schema_version'") || !query.next()) {
        return 0;
    }
    return query.value(0).toInt();
}

bool Catalogue::Fail(const std::string& what, const QSqlError& error)
{
    // SQLite reports a lock it waited out in vain without any text.
    const std::string why = error.text().trimmed().isEmpty()
                                ? std::string("the catalogue is busy or locked by another program")
                                : error.text().toStdString();
    m_lastError = "cannot " + what + ": " + why;
    if (diag::Enabled()) {
        diag::Write(diag::Level::Error, "catalogue", m_lastError);
    }
    return false;
}

bool Catalogue::Transaction(const std::function<bool()>& work)
{
    if (m_readOnly) {
        m_lastError = "the catalogue " + m_location.Describe() + " is read-only";
        if (diag::Enabled()) {
            diag::Write(diag::Level::Error, "catalogue", m_lastError);
        }
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // SQLite takes the write lock at the start, where the busy time-out
        // waits for another writer; a deferred start would fail at once.
        const bool sqlite = m_location.engine == CatalogueLocation::Engine::Sqlite;
        QSqlQuery begin(db);
        const bool begun = sqlite ? begin.exec("BEGIN IMMEDIATE") : db.transaction();
        if (begun) {
            const bool worked = work();
            if (worked && db.commit()) {
                return true;
            }
            if (worked) {
                Fail("commit to the catalogue", db.lastError());
            }
            db.rollback();
        } else {
            Fail("start a transaction", sqlite ? begin.lastError() : db.lastError());
        }
        // A lost server connection is opened again; any other failure (a
        // deadlock between two indexers, a lock time-out) is simply tried
        // once more. The work is all upserts, so a repeat stores nothing twice.
        QSqlQuery probe(db);
        if (!probe.exec("SELECT 1")) {
            db.close();
            std::string why;
            if (!Connect(&why)) {
                m_lastError = why;
                return false;
            }
            if (diag::Enabled()) {
                diag::Write(diag::Level::Warning, "catalogue", "connection restored");
            }
        }
    }
    return false;
}

bool Catalogue::StoreScan(const std::string& path, Origin origin, const ScannedRecord& scan)
{
    const RecordSummary& r = *scan.summary;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        std::string oldHash;
        if (!RunQuery(q, "SELECT sha256 FROM files WHERE path = ?", {SqlText(path)})) {
            return Fail("read a file's entry", q.lastError());
        }
        if (q.next()) {
            oldHash = TextOf(q.value(0));
        }
        if (!RunQuery(q,
                      "INSERT INTO records (sha256, size, model, serial, test_name, address,"
                      " run_start, run_end, samples, interval_s, download_time, excursions,"
                      " truncated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                      " ON CONFLICT (sha256) DO UPDATE SET size = excluded.size,"
                      " model = excluded.model, serial = excluded.serial,"
                      " test_name = excluded.test_name, address = excluded.address,"
                      " run_start = excluded.run_start, run_end = excluded.run_end,"
                      " samples = excluded.samples, interval_s = excluded.interval_s,"
                      " download_time = excluded.download_time,"
                      " excursions = excluded.excursions, truncated = excluded.truncated",
                      {SqlText(r.sha256), qint64(r.size), SqlText(r.model), SqlText(r.serial),
                       SqlText(r.testName), r.address, qint64(r.runStart), qint64(r.runEnd),
                       r.samples, qint64(r.intervalSeconds), qint64(r.downloadTime), r.excursions,
                       r.truncated ? 1 : 0})) {
            return Fail("store a record", q.lastError());
        }
        for (const ChannelSummary& c : r.channels) {
            if (!RunQuery(q,
                          "INSERT INTO channels (sha256, channel, unit, min_v, max_v, mean_v,"
                          " mkt, low_limit, high_limit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                          " ON CONFLICT (sha256, channel) DO UPDATE SET unit = excluded.unit,"
                          " min_v = excluded.min_v, max_v = excluded.max_v,"
                          " mean_v = excluded.mean_v, mkt = excluded.mkt,"
                          " low_limit = excluded.low_limit, high_limit = excluded.high_limit",
                          {SqlText(r.sha256), c.channel, SqlText(c.unit), SqlNumber(c.min),
                           SqlNumber(c.max), SqlNumber(c.mean), SqlNumber(c.mkt),
                           SqlNumber(c.lowLimit), SqlNumber(c.highLimit)})) {
                return Fail("store a record's channels", q.lastError());
            }
        }
        const QString baseline = origin == Origin::Saved ? ", first_sha256 = excluded.first_sha256,"
                                                           " first_indexed = excluded.first_indexed"
                                                         : "";
        if (!RunQuery(q,
                      "INSERT INTO files (path, sha256, size, mtime, missing, first_sha256,"
                      " first_indexed) VALUES (?, ?, ?, ?, 0, ?, ?)"
                      " ON CONFLICT (path) DO UPDATE SET sha256 = excluded.sha256,"
                      " size = excluded.size, mtime = excluded.mtime, missing = 0" +
                          baseline,
                      {SqlText(path), SqlText(r.sha256), qint64(scan.stamp.size),
                       qint64(scan.stamp.mtime), SqlText(r.sha256), now})) {
            return Fail("store a file's entry", q.lastError());
        }
        if (!RunQuery(q, "DELETE FROM refused WHERE path = ?", {SqlText(path)})) {
            return Fail("clear a refusal", q.lastError());
        }
        if (!oldHash.empty() && oldHash != r.sha256) {
            // The content this path held before belongs to no file any more.
            for (const char* table : {"channels", "records"}) {
                if (!RunQuery(q,
                              QString("DELETE FROM %1 WHERE sha256 = ? AND NOT EXISTS"
                                      " (SELECT 1 FROM files WHERE files.sha256 = ?)")
                                  .arg(table),
                              {SqlText(oldHash), SqlText(oldHash)})) {
                    return Fail("drop a replaced record", q.lastError());
                }
            }
        }
        return true;
    });
}

bool Catalogue::StoreRefusal(const std::string& path, const std::string& reason, std::int64_t size,
                             std::int64_t mtime)
{
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!RunQuery(q,
                      "INSERT INTO refused (path, reason, size, mtime) VALUES (?, ?, ?, ?)"
                      " ON CONFLICT (path) DO UPDATE SET reason = excluded.reason,"
                      " size = excluded.size, mtime = excluded.mtime",
                      {SqlText(path), SqlText(reason), qint64(size), qint64(mtime)})) {
            return Fail("list a refused file", q.lastError());
        }
        // A catalogued path whose content is no longer a record has lost it.
        if (!RunQuery(q, "UPDATE files SET missing = 1 WHERE path = ?", {SqlText(path)})) {
            return Fail("mark a file", q.lastError());
        }
        return true;
    });
}

bool Catalogue::MarkMissing(const std::string& path)
{
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!RunQuery(q, "UPDATE files SET missing = 1 WHERE path = ?", {SqlText(path)}) ||
            !RunQuery(q, "DELETE FROM refused WHERE path = ?", {SqlText(path)})) {
            return Fail("mark a missing file", q.lastError());
        }
        return true;
    });
}

bool Catalogue::IndexFile(const fs::path& file, Origin origin)
{
    const std::string path = Normalized(file);
    const ScannedRecord scan = ScanRecordFile(path);
    if (!scan.summary) {
        const std::optional<FileStamp> stamp = StampOf(path);
        StoreRefusal(path, std::to_string(static_cast<int>(scan.error)), stamp ? stamp->size : 0,
                     stamp ? stamp->mtime : 0);
        m_lastError = path + ": " + std::string(RecordReadReason(scan.error));
        return false;
    }
    return StoreScan(path, origin, scan);
}

bool Catalogue::KeepFirstHash(const fs::path& file, const std::string& sha256,
                              std::int64_t firstSeen)
{
    const std::string path = Normalized(file);
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!RunQuery(q, "UPDATE files SET first_sha256 = ?, first_indexed = ? WHERE path = ?",
                      {SqlText(sha256), qint64(firstSeen), SqlText(path)})) {
            return Fail("keep a file's first hash", q.lastError());
        }
        return true;
    });
}

IndexReport Catalogue::AddFolders(const std::vector<fs::path>& folders, const Progress& progress,
                                  const std::atomic<bool>* cancel)
{
    std::vector<fs::path> roots;
    for (const fs::path& folder : folders) {
        const std::string path = Normalized(folder);
        const bool stored = Transaction([&] {
            QSqlQuery q(QSqlDatabase::database(m_connection, false));
            if (!RunQuery(q, "INSERT INTO folders (path) VALUES (?) ON CONFLICT (path) DO NOTHING",
                          {SqlText(path)})) {
                return Fail("remember a folder", q.lastError());
            }
            return true;
        });
        if (stored) {
            roots.emplace_back(path);
        }
    }
    return IndexPaths(roots, false, progress, cancel);
}

IndexReport Catalogue::Refresh(const Progress& progress, const std::atomic<bool>* cancel)
{
    std::vector<fs::path> roots;
    for (const std::string& folder : Folders()) {
        roots.emplace_back(folder);
    }
    roots.emplace_back(); // the empty root: every path the catalogue knows
    return IndexPaths(roots, false, progress, cancel);
}

IndexReport Catalogue::Rebuild(const Progress& progress, const std::atomic<bool>* cancel)
{
    const bool cleared = Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // The figures of vanished files cannot be read again, so they stay.
        // Present files get an impossible size: should the rebuild be
        // cancelled, the next refresh reads the rest.
        for (const char* sql :
             {"DELETE FROM channels WHERE sha256 NOT IN (SELECT sha256 FROM files WHERE missing = "
              "1)",
              "DELETE FROM records WHERE sha256 NOT IN (SELECT sha256 FROM files WHERE missing = "
              "1)",
              "UPDATE files SET size = -1 WHERE missing = 0", "DELETE FROM refused"}) {
            if (!q.exec(sql)) {
                return Fail("clear the catalogue", q.lastError());
            }
        }
        return true;
    });
    if (!cleared) {
        return {};
    }
    std::vector<fs::path> roots;
    for (const std::string& folder : Folders()) {
        roots.emplace_back(folder);
    }
    roots.emplace_back();
    return IndexPaths(roots, true, progress, cancel);
}

IndexReport Catalogue::IndexPaths(const std::vector<fs::path>& roots, bool force,
                                  const Progress& progress, const std::atomic<bool>* cancel)
{
    IndexReport report;
    std::vector<std::string> folders;
    bool everything = false;
    for (const fs::path& root : roots) {
        if (root.empty()) {
            everything = true;
        } else {
            folders.push_back(root.string());
        }
    }
    auto wanted = [&](const std::string& path) {
        return everything || std::any_of(folders.begin(), folders.end(),
                                         [&](const auto& f) { return IsUnder(path, f); });
    };

    std::map<std::string, KnownFile> known;
    std::map<std::string, FileStamp> refused;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        if (!q.exec("SELECT path, size, mtime, missing FROM files")) {
            Fail("read the catalogued files", q.lastError());
            return report;
        }
        while (q.next()) {
            known[TextOf(q.value(0))] = {{q.value(1).toLongLong(), q.value(2).toLongLong()},
                                         q.value(3).toInt() != 0};
        }
        if (!q.exec("SELECT path, size, mtime FROM refused")) {
            Fail("read the refused files", q.lastError());
            return report;
        }
        while (q.next()) {
            refused[TextOf(q.value(0))] = {q.value(1).toLongLong(), q.value(2).toLongLong()};
        }
    }

    std::set<std::string> candidates;
    for (const std::string& folder : folders) {
        CollectCandidates(folder, candidates);
    }
    for (const auto& [path, file] : known) {
        if (wanted(path)) {
            candidates.insert(path);
        }
    }
    for (const auto& [path, stamp] : refused) {
        if (wanted(path)) {
            candidates.insert(path);
        }
    }

    const int total = static_cast<int>(candidates.size());
    int done = 0;
    for (const std::string& path : candidates) {
        if (cancel != nullptr && cancel->load()) {
            report.cancelled = true;
            break;
        }
        ++report.seen;
        const auto k = known.find(path);
        const auto r = refused.find(path);
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) {
            if ((k != known.end() && !k->second.missing) || r != refused.end()) {
                MarkMissing(path);
                report.missing += k != known.end() && !k->second.missing ? 1 : 0;
            }
        } else if (!force && k != known.end() && !k->second.missing && k->second.stamp == *stamp) {
            ++report.unchanged;
        } else if (!force && r != refused.end() && r->second == *stamp) {
            ++report.unchanged;
            ++report.refused;
        } else {
            const ScannedRecord scan = ScanRecordFile(path);
            if (scan.summary) {
                StoreScan(path, Origin::Found, scan);
                ++report.read;
            } else {
                StoreRefusal(path, std::to_string(static_cast<int>(scan.error)), stamp->size,
                             stamp->mtime);
                ++report.refused;
            }
        }
        if (progress) {
            progress(++done, total);
        }
    }
    return report;
}
