// The catalogue's read side: searches, refusals and the tamper check.
#include "catalogue/Catalogue.h"
#include "catalogue/RecordScan.h"
#include "catalogue/SqlUtil.h"

#include <QSqlError>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

std::string NormalizedPath(const fs::path& path)
{
    std::error_code ec;
    return fs::absolute(path, ec).lexically_normal().string();
}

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
        folders.push_back(TextOf(q.value(0)));
    }
    return folders;
}

std::vector<CatalogueEntry> Catalogue::List(const CatalogueFilter& filter, bool withChannels)
{
    std::vector<CatalogueEntry> entries;
    // One pass over the records joined with their paths: a second query for
    // the paths would read every file row even for a narrow search.
    QString sql = "SELECT r.sha256, r.size, model, serial, test_name, address, run_start,"
                  " run_end, samples, interval_s, download_time, excursions, truncated,"
                  " p.path, p.size, p.mtime, p.missing FROM records r"
                  " JOIN files p ON p.sha256 = r.sha256 WHERE 1 = 1";
    QVariantList values;
    if (!filter.serial.empty()) {
        sql += " AND LOWER(serial) = ?";
        values << QString::fromStdString(filter.serial).toLower();
    }
    if (!filter.model.empty()) {
        sql += " AND LOWER(model) = ?";
        values << QString::fromStdString(filter.model).toLower();
    }
    if (!filter.text.empty()) {
        sql += " AND (LOWER(serial) LIKE ? ESCAPE '\\' OR LOWER(test_name) LIKE ? ESCAPE '\\'"
               " OR LOWER(model) LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM files f"
               " WHERE f.sha256 = r.sha256 AND LOWER(f.path) LIKE ? ESCAPE '\\'))";
        const QString pattern = LikeContains(filter.text);
        values << pattern << pattern << pattern << pattern;
    }
    if (filter.from) {
        sql += " AND run_start >= ?";
        values << qint64(*filter.from);
    }
    if (filter.to) {
        sql += " AND run_start < ?";
        values << qint64(*filter.to);
    }
    if (filter.excursionsOnly) {
        sql += " AND excursions > 0";
    }
    sql += " ORDER BY run_start DESC, r.sha256, p.path";

    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        Fail("search the catalogue", q.lastError());
        return entries;
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        Fail("search the catalogue", q.lastError());
        return entries;
    }
    std::unordered_map<std::string, std::size_t> bySha;
    while (q.next()) {
        const RecordPath path{TextOf(q.value(13)), q.value(14).toLongLong(),
                              q.value(15).toLongLong(), q.value(16).toInt() != 0};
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
        bySha.emplace(r.sha256, entries.size());
        entries.push_back(std::move(e));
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
        files.push_back({TextOf(q.value(0)), std::string(RecordReadReason(error))});
    }
    return files;
}

VerifyResult Catalogue::Verify(const fs::path& file)
{
    VerifyResult result;
    result.path = NormalizedPath(file);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!RunQuery(q, "SELECT first_sha256, first_indexed FROM files WHERE path = ?",
                  {SqlText(result.path)})) {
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
            paths.push_back(TextOf(q.value(0)));
        }
    }
    std::vector<VerifyResult> results;
    for (const std::string& path : paths) {
        results.push_back(Verify(path));
    }
    return results;
}
