#include "catalogue/Catalogue.h"

#include "catalogue/CatalogueLocation.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/PendingRecords.h"
#include "catalogue/RecordScan.h"
#include "catalogue/SqlUtil.h"
#include "diag/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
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

} // namespace

struct Catalogue::Known
{
    struct File
    {
        FileStamp stamp;
        bool missing = false;
        std::string sha256;
    };
    std::map<std::string, File> files;
    std::map<std::string, FileStamp> refused;
    // Whether this pass keeps record bytes, and the contents whose bytes
    // are kept already (read only while keeping is on).
    bool keep = false;
    std::set<std::string> held;

    // A file whose content this pass should keep but whose bytes are not
    // kept yet (keeping was off when it was read).
    bool LacksBytes(const File& file) const
    {
        return keep && file.stamp.size <= kMaxKeptRecordBytes && held.count(file.sha256) == 0;
    }
};

namespace {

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

// What a rebuild found at one path, kept until all is written in one go.
struct RebuildOutcome
{
    std::string path;
    std::optional<FileStamp> stamp; // empty: gone
    ScannedRecord scan;
};

} // namespace

std::unique_ptr<Catalogue> Catalogue::Open(const std::string& setting, std::string* error)
{
    std::unique_ptr<Catalogue> catalogue(new Catalogue());
    const std::optional<CatalogueLocation> location = ParseCatalogueLocation(setting);
    if (!location) {
        if (error != nullptr) {
            *error = "not a catalogue location: " + MaskedCatalogueSetting(setting);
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
    catalogue->ReadKeepSetting();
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
    // A damaged page is otherwise met only by the query that happens to read
    // it, and one that never does (an index, a rarely listed record) would
    // give wrong answers in silence. The quick check reads every page once.
    if (sqlite) {
        const bool checked = query.exec("PRAGMA quick_check(5)");
        QStringList problems;
        while (checked && query.next()) {
            if (query.value(0).toString() != "ok") {
                problems << query.value(0).toString();
            }
        }
        if (!checked || !problems.isEmpty()) {
            const QString detail =
                checked ? problems.join("; ") : query.lastError().text().trimmed();
            *error = "the catalogue " + m_location.Describe() + " is damaged (" +
                     detail.toStdString() +
                     "); move it aside to start a new one, or restore a copy";
            return false;
        }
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
    // SQLite reports a lock it waited out in vain without any text; the
    // PostgreSQL driver says nothing either when the server has gone away.
    const bool sqlite = m_location.engine == CatalogueLocation::Engine::Sqlite;
    std::string why = error.text().trimmed().toStdString();
    if (why.empty()) {
        why = sqlite ? "the catalogue is busy or locked by another program"
                     : "the connection to the server was lost";
    }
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

QSqlDatabase Catalogue::Connection() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool Catalogue::WriteTransaction(const std::function<bool()>& work)
{
    m_lastError.clear();
    return Transaction(work);
}

bool Catalogue::IndexFile(const fs::path& file, Origin origin)
{
    const std::string path = NormalizedPath(file);
    ReadKeepSetting(); // another program may have changed it since the opening
    const ScannedRecord scan = ScanRecordFile(path, m_keepBytes);
    if (!scan.summary) {
        const FileStamp stamp = StampOf(path).value_or(FileStamp{});
        Transaction([&] { return WriteRefusal(path, scan.error, stamp); });
        m_lastError = path + ": " + std::string(RecordReadReason(scan.error));
        return false;
    }
    return Transaction([&] { return WriteScan(path, origin, scan); });
}

bool Catalogue::KeepFirstHash(const fs::path& file, const std::string& sha256,
                              std::int64_t firstSeen)
{
    const std::string path = NormalizedPath(file);
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!RunQuery(q, "UPDATE files SET first_sha256 = ?, first_indexed = ? WHERE path = ?",
                      {SqlText(sha256), qint64(firstSeen), PathColumn(path)})) {
            return Fail("keep a file's first hash", q.lastError());
        }
        return true;
    });
}

IndexReport Catalogue::AddFolders(const std::vector<fs::path>& folders, const Progress& progress,
                                  const std::atomic<bool>* cancel)
{
    std::vector<std::string> roots;
    for (const fs::path& folder : folders) {
        const std::string path = NormalizedPath(folder);
        const bool stored = Transaction([&] {
            QSqlQuery q(QSqlDatabase::database(m_connection, false));
            if (!RunQuery(q, "INSERT INTO folders (path) VALUES (?) ON CONFLICT (path) DO NOTHING",
                          {PathColumn(path)})) {
                return Fail("remember a folder", q.lastError());
            }
            return true;
        });
        if (stored) {
            roots.push_back(path);
        }
    }
    return IndexPaths(roots, false, progress, cancel);
}

bool Catalogue::RemoveFolder(const fs::path& folder)
{
    const std::string path = NormalizedPath(folder);
    return Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!RunQuery(q, "DELETE FROM folders WHERE path = ?", {PathColumn(path)})) {
            return Fail("forget a folder", q.lastError());
        }
        return true;
    });
}

IndexReport Catalogue::Refresh(const Progress& progress, const std::atomic<bool>* cancel)
{
    return IndexPaths(Folders(), true, progress, cancel);
}

bool Catalogue::Survey(const std::vector<std::string>& folders, bool everything, Known& known,
                       std::set<std::string>& candidates, IndexReport& report)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec("SELECT path, size, mtime, missing, sha256 FROM files")) {
        return Fail("read the catalogued files", q.lastError());
    }
    while (q.next()) {
        known.files[PathOfColumn(q.value(0))] = {{q.value(1).toLongLong(), q.value(2).toLongLong()},
                                                 q.value(3).toInt() != 0,
                                                 TextOf(q.value(4))};
    }
    ReadKeepSetting();
    known.keep = m_keepBytes;
    if (known.keep) {
        if (!q.exec("SELECT sha256 FROM record_bytes")) {
            return Fail("read the kept records", q.lastError());
        }
        while (q.next()) {
            known.held.insert(TextOf(q.value(0)));
        }
    }
    if (!q.exec("SELECT path, size, mtime FROM refused")) {
        return Fail("read the refused files", q.lastError());
    }
    while (q.next()) {
        known.refused[PathOfColumn(q.value(0))] = {q.value(1).toLongLong(),
                                                   q.value(2).toLongLong()};
    }
    auto wanted = [&](const std::string& path) {
        return everything || std::any_of(folders.begin(), folders.end(),
                                         [&](const auto& f) { return IsUnderFolder(path, f); });
    };
    for (const std::string& folder : folders) {
        CollectCandidates(folder, candidates, report.unreadable);
    }
    for (const auto& [path, file] : known.files) {
        if (wanted(path)) {
            candidates.insert(path);
        }
    }
    for (const auto& [path, stamp] : known.refused) {
        if (wanted(path)) {
            candidates.insert(path);
        }
    }
    report.total = static_cast<int>(candidates.size());
    return true;
}

IndexReport Catalogue::IndexPaths(const std::vector<std::string>& folders, bool everything,
                                  const Progress& progress, const std::atomic<bool>* cancel)
{
    IndexReport report;
    Known known;
    std::set<std::string> candidates;
    if (!Survey(folders, everything, known, candidates, report)) {
        report.failed = true;
        return report;
    }
    int done = 0;
    for (const std::string& path : candidates) {
        if (cancel != nullptr && cancel->load()) {
            report.cancelled = true;
            break;
        }
        ++report.seen;
        const auto k = known.files.find(path);
        const auto r = known.refused.find(path);
        const std::optional<FileStamp> stamp = StampOf(path);
        bool stored = true;
        if (!stamp) {
            if ((k != known.files.end() && !k->second.missing) || r != known.refused.end()) {
                stored = Transaction([&] { return WriteMissing(path); });
                report.missing += k != known.files.end() && !k->second.missing ? 1 : 0;
            }
        } else if (k != known.files.end() && !k->second.missing && k->second.stamp == *stamp &&
                   !known.LacksBytes(k->second)) {
            ++report.unchanged;
        } else if (r != known.refused.end() && r->second == *stamp) {
            ++report.unchanged;
            ++report.refused;
        } else {
            ScannedRecord scan = ScanRecordFile(path, known.keep);
            if (scan.summary && known.keep) {
                // A copy of content kept already need not travel to the server again.
                if (!known.held.insert(scan.summary->sha256).second) {
                    scan.bytes.clear();
                }
            }
            if (scan.summary) {
                stored = Transaction([&] { return WriteScan(path, Origin::Found, scan); });
                report.read += stored ? 1 : 0;
            } else {
                stored = Transaction([&] { return WriteRefusal(path, scan.error, *stamp); });
                report.refused += stored ? 1 : 0;
            }
        }
        if (!stored) {
            // Every further write would wait out the same lock or the same
            // dead server; what is stored so far stays stored.
            report.failed = true;
            break;
        }
        ++report.stored;
        if (progress) {
            progress(++done, report.total);
        }
    }
    return report;
}

IndexReport Catalogue::Rebuild(const Progress& progress, const std::atomic<bool>* cancel)
{
    IndexReport report;
    Known known;
    std::set<std::string> candidates;
    if (!Survey(Folders(), true, known, candidates, report)) {
        report.failed = true;
        return report;
    }
    // Everything is read first and written in one transaction, so a rebuild
    // that is stopped in any way (Cancel, a killed process, a server going
    // away) leaves the catalogue it started from.
    std::vector<RebuildOutcome> outcomes;
    outcomes.reserve(candidates.size());
    int done = 0;
    for (const std::string& path : candidates) {
        if (cancel != nullptr && cancel->load()) {
            report.cancelled = true;
            return report;
        }
        RebuildOutcome outcome{path, StampOf(path), {}};
        if (outcome.stamp) {
            outcome.scan = ScanRecordFile(path);
        }
        outcomes.push_back(std::move(outcome));
        if (progress) {
            progress(++done, report.total);
        }
    }
    IndexReport written = report;
    const bool committed = Transaction([&] {
        written = report;
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // Vanished files first: their figures cannot be read again, so the
        // records they name survive the clearing below.
        for (const RebuildOutcome& o : outcomes) {
            if (!o.stamp && known.files.count(o.path) + known.refused.count(o.path) > 0) {
                if (!WriteMissing(o.path)) {
                    return false;
                }
                written.missing += known.files.count(o.path) > 0 ? 1 : 0;
            }
        }
        for (const char* sql : {"DELETE FROM channels WHERE sha256 NOT IN"
                                " (SELECT sha256 FROM files WHERE missing = 1)",
                                "DELETE FROM records WHERE sha256 NOT IN (SELECT sha256 FROM files "
                                "WHERE missing = 1)",
                                "DELETE FROM refused"}) {
            if (!q.exec(sql)) {
                return Fail("clear the catalogue", q.lastError());
            }
        }
        // Bytes still to keep are read here, one file at a time, rather than
        // held in memory for the whole library until the commit.
        std::set<std::string> kept = known.held;
        for (const RebuildOutcome& o : outcomes) {
            if (!o.stamp) {
                continue;
            }
            if (o.scan.summary) {
                const std::string& sha = o.scan.summary->sha256;
                if (known.keep && kept.count(sha) == 0) {
                    const std::optional<QByteArray> bytes = ReadRecordBytes(o.path);
                    // Changed since it was read: its next indexing keeps it.
                    if (bytes && Sha256OfBytes(*bytes) == sha) {
                        if (!WriteBytes(sha, *bytes)) {
                            return false;
                        }
                        kept.insert(sha);
                    }
                }
                if (!WriteScan(o.path, Origin::Found, o.scan)) {
                    return false;
                }
                ++written.read;
            } else {
                if (!WriteRefusal(o.path, o.scan.error, *o.stamp)) {
                    return false;
                }
                ++written.refused;
            }
        }
        written.seen = written.stored = static_cast<int>(outcomes.size());
        return true;
    });
    if (!committed) {
        report.failed = true;
        return report;
    }
    return written;
}
