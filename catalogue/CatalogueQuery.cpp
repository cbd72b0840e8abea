// The catalogue's read side: searches, refusals and the tamper check.
#include "catalogue/Catalogue.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "catalogue/SqlUtil.h"

#include <QSqlError>
#include <algorithm>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// The conditions of `filter` on the records (alias r), to follow a WHERE.
QString Conditions(const CatalogueFilter& filter, QVariantList& values)
{
    QString sql = "1 = 1";
    if (!filter.serial.empty()) {
        sql += " AND LOWER(r.serial) = ?";
        values << QString::fromStdString(filter.serial).toLower();
    }
    if (!filter.model.empty()) {
        sql += " AND LOWER(r.model) = ?";
        values << QString::fromStdString(filter.model).toLower();
    }
    if (!filter.text.empty()) {
        sql += " AND (LOWER(r.serial) LIKE ? ESCAPE '\\' OR LOWER(r.test_name) LIKE ? ESCAPE '\\'"
               " OR LOWER(r.model) LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM files f"
               " WHERE f.sha256 = r.sha256 AND LOWER(f.path) LIKE ? ESCAPE '\\'))";
        const QString pattern = LikeContains(filter.text);
        values << pattern << pattern << pattern << pattern;
    }
    if (filter.from) {
        sql += " AND r.run_start >= ?";
        values << qint64(*filter.from);
    }
    if (filter.to) {
        sql += " AND r.run_start < ?";
        values << qint64(*filter.to);
    }
    if (filter.excursionsOnly) {
        sql += " AND r.excursions > 0";
    }
    return sql;
}

QString OrderTerm(const CatalogueOrder& order)
{
    QString key;
    switch (order.key) {
    case CatalogueOrder::Key::Model:
        key = "r.model";
        break;
    case CatalogueOrder::Key::Serial:
        key = "r.serial";
        break;
    case CatalogueOrder::Key::TestName:
        key = "r.test_name";
        break;
    case CatalogueOrder::Key::RunStart:
        key = "r.run_start";
        break;
    case CatalogueOrder::Key::RunEnd:
        key = "r.run_end";
        break;
    case CatalogueOrder::Key::Samples:
        key = "r.samples";
        break;
    case CatalogueOrder::Key::Excursions:
        key = "r.excursions";
        break;
    case CatalogueOrder::Key::Path:
        key = "(SELECT MIN(f.path) FROM files f WHERE f.sha256 = r.sha256)";
        break;
    }
    const QString direction = order.descending ? " DESC" : " ASC";
    return key + direction + ", r.sha256" + direction;
}

// A query's rows (records joined with their paths, one row per path, a
// record's rows together) as entries. `most` bounds their number: growing a
// vector of ten thousand entries step by step costs more, in fresh memory,
// than the query itself.
std::vector<CatalogueEntry> Entries(QSqlQuery& q, int most)
{
    std::vector<CatalogueEntry> entries;
    entries.reserve(static_cast<std::size_t>(std::max(0, most)));
    while (q.next()) {
        const RecordPath path{PathOfColumn(q.value(13)), q.value(14).toLongLong(),
                              q.value(15).toLongLong(), q.value(16).toInt() != 0,
                              q.value(17).toInt() != 0};
        if (!entries.empty() && entries.back().record.sha256 == TextOf(q.value(0))) {
            entries.back().paths.push_back(path);
            continue;
        }
        CatalogueEntry e;
        RecordSummary& r = e.record;
        r.sha256 = TextOf(q.value(0));
        r.size = q.value(1).toLongLong();
        r.model = TextOf(q.value(2));
        r.serial = TextOf(q.value(3));
        r.testName = TextOf(q.value(4));
        r.address = q.value(5).toInt();
        r.runStart = q.value(6).toLongLong();
        r.runEnd = q.value(7).toLongLong();
        r.samples = q.value(8).toInt();
        r.intervalSeconds = q.value(9).toLongLong();
        r.downloadTime = q.value(10).toLongLong();
        r.excursions = q.value(11).toInt();
        r.truncated = q.value(12).toInt() != 0;
        e.paths.push_back(path);
        entries.push_back(std::move(e));
    }
    return entries;
}

constexpr char kEntryColumns[] =
    "r.sha256, r.size, r.model, r.serial, r.test_name, r.address, r.run_start, r.run_end,"
    " r.samples, r.interval_s, r.download_time, r.excursions, r.truncated, p.path, p.size,"
    " p.mtime, p.missing, CASE WHEN p.sha256 = p.first_sha256 THEN 0 ELSE 1 END";

} // namespace

std::vector<std::string> Catalogue::Folders()
{
    std::vector<std::string> folders;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT path FROM folders ORDER BY path")) {
        Fail("read the folders", q.lastError());
        return folders;
    }
    while (q.next()) {
        folders.push_back(PathOfColumn(q.value(0)));
    }
    return folders;
}

std::vector<CatalogueEntry> Catalogue::List(const CatalogueFilter& filter, bool withChannels)
{
    // One pass over the records joined with their paths: a second query for
    // the paths would read every file row even for a narrow search.
    QVariantList values;
    const QString sql = QString("SELECT %1 FROM records r JOIN files p ON p.sha256 = r.sha256"
                                " WHERE %2 ORDER BY r.run_start DESC, r.sha256, p.path")
                            .arg(kEntryColumns, Conditions(filter, values));
    // Counted before the search runs: PostgreSQL reads a forward-only result
    // row by row, and another query on the connection would end it.
    const int most = RecordCount();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        Fail("search the catalogue", q.lastError());
        return {};
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        Fail("search the catalogue", q.lastError());
        return {};
    }
    std::vector<CatalogueEntry> entries = Entries(q, most);
    std::unordered_map<std::string, std::size_t> bySha;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bySha.emplace(entries[i].record.sha256, i);
    }
    if (withChannels && !entries.empty()) {
        if (!q.exec("SELECT sha256, channel, unit, min_v, max_v, mean_v, mkt, low_limit,"
                    " high_limit FROM channels ORDER BY sha256, channel")) {
            Fail("read the channels", q.lastError());
            return {};
        }
        while (q.next()) {
            const auto it = bySha.find(TextOf(q.value(0)));
            if (it != bySha.end()) {
                entries[it->second].record.channels.push_back(
                    {q.value(1).toInt(), TextOf(q.value(2)), NumberOf(q.value(3)),
                     NumberOf(q.value(4)), NumberOf(q.value(5)), NumberOf(q.value(6)),
                     NumberOf(q.value(7)), NumberOf(q.value(8))});
            }
        }
    }
    return entries;
}

std::vector<CatalogueEntry> Catalogue::Page(const CatalogueFilter& filter,
                                            const CatalogueOrder& order, int offset, int limit)
{
    // The page is chosen among the records alone, then joined with its paths;
    // limiting the joined rows would split a record's paths across pages.
    QVariantList values;
    const QString term = OrderTerm(order);
    const QString sql =
        QString("SELECT %1 FROM (SELECT * FROM records r WHERE %2 AND EXISTS (SELECT 1 FROM"
                " files f WHERE f.sha256 = r.sha256) ORDER BY %3 LIMIT ? OFFSET ?) r"
                " JOIN files p ON p.sha256 = r.sha256 ORDER BY %3, p.path")
            .arg(kEntryColumns, Conditions(filter, values), term);
    values << std::max(0, limit) << std::max(0, offset);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        Fail("read a page of the catalogue", q.lastError());
        return {};
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        Fail("read a page of the catalogue", q.lastError());
        return {};
    }
    return Entries(q, limit);
}

int Catalogue::Count(const CatalogueFilter& filter)
{
    QVariantList values;
    const QString sql = "SELECT COUNT(*) FROM records r WHERE " + Conditions(filter, values) +
                        " AND EXISTS (SELECT 1 FROM files f WHERE f.sha256 = r.sha256)";
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(sql)) {
        Fail("count the catalogue", q.lastError());
        return -1;
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec() || !q.next()) {
        Fail("count the catalogue", q.lastError());
        return -1;
    }
    return q.value(0).toInt();
}

std::vector<RefusedFile> Catalogue::Refused()
{
    std::vector<RefusedFile> files;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT path, reason FROM refused ORDER BY path")) {
        Fail("read the refused files", q.lastError());
        return files;
    }
    while (q.next()) {
        const auto error = static_cast<RecordReadError>(q.value(1).toInt());
        files.push_back({PathOfColumn(q.value(0)), std::string(RecordReadReason(error))});
    }
    return files;
}

int Catalogue::RecordCount()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec("SELECT COUNT(*) FROM records") || !q.next()) {
        Fail("count the records", q.lastError());
        return -1;
    }
    return q.value(0).toInt();
}

std::string Catalogue::ServerVersion()
{
    const bool sqlite = m_location.engine == CatalogueLocation::Engine::Sqlite;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(sqlite ? "SELECT sqlite_version()" : "SHOW server_version") || !q.next()) {
        Fail("ask the server's version", q.lastError());
        return sqlite ? "SQLite" : "PostgreSQL";
    }
    return (sqlite ? "SQLite " : "PostgreSQL ") + TextOf(q.value(0));
}

VerifyResult Catalogue::Verify(const fs::path& file)
{
    VerifyResult result;
    result.path = NormalizedPath(file);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!RunQuery(q, "SELECT first_sha256, first_indexed FROM files WHERE path = ?",
                  {PathColumn(result.path)})) {
        Fail("look a file up", q.lastError());
        result.state = VerifyState::Unreadable;
        return result;
    }
    if (!q.next()) {
        result.state = VerifyState::NotCatalogued;
        return result;
    }
    const std::string baseline = TextOf(q.value(0));
    result.firstIndexed = q.value(1).toLongLong();
    const std::string now = Sha256OfFile(result.path);
    if (now.empty()) {
        result.state = VerifyState::Unreadable;
    } else {
        result.state = now == baseline ? VerifyState::Unchanged : VerifyState::Modified;
    }
    return result;
}

std::vector<VerifyResult> Catalogue::VerifyAll()
{
    std::vector<std::string> paths;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!q.exec("SELECT path FROM files WHERE missing = 0 ORDER BY path")) {
            Fail("read the catalogued files", q.lastError());
            return {};
        }
        while (q.next()) {
            paths.push_back(PathOfColumn(q.value(0)));
        }
    }
    std::vector<VerifyResult> results;
    for (const std::string& path : paths) {
        results.push_back(Verify(path));
    }
    return results;
}
