// The catalogue's single-file writes, shared by every indexing pass; each runs
// inside the caller's transaction.
#include "catalogue/Catalogue.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/SqlUtil.h"

#include <QDateTime>
#include <QSqlError>

// Stores one read record file under path: its record and channel figures keyed by content hash,
// its bytes when the scan kept any, and the path's row in files. It then clears any refusal of the
// path and drops the content the path held before once no file has it. It returns false through
// Fail at the first failing statement and leaves the caller's transaction to decide what stays.
bool Catalogue::WriteScan(const std::string& path, Origin origin, const ScannedRecord& scan)
{
    // The summary is dereferenced without a check, so the scan passed in must have one.
    const RecordSummary& r = *scan.summary;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QVariant column = PathColumn(path);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    std::string oldHash;
    // The old hash is read before the files row is overwritten, because afterwards nothing tells
    // which content the path left.
    if (!RunQuery(q, "SELECT sha256 FROM files WHERE path = ?", {column})) {
        return Fail("read a file's entry", q.lastError());
    }
    if (q.next()) {
        oldHash = TextOf(q.value(0));
    }
    // Keyed by content, so a second file with the same bytes updates the one shared row rather
    // than adding another.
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
                   SqlText(r.testName), r.address, qint64(r.runStart), qint64(r.runEnd), r.samples,
                   qint64(r.intervalSeconds), qint64(r.downloadTime), r.excursions,
                   r.truncated ? 1 : 0})) {
        return Fail("store a record", q.lastError());
    }
    // A false from WriteBytes is passed on as it is.
    if (!scan.bytes.isEmpty() && !WriteBytes(r.sha256, scan.bytes)) {
        return false;
    }
    // Channels are upserted and never deleted here, so a channel absent from this scan keeps any
    // row it had under the same hash.
    for (const ChannelSummary& c : r.channels) {
        if (!RunQuery(q,
                      "INSERT INTO channels (sha256, channel, unit, min_v, max_v, mean_v,"
                      " mkt, low_limit, high_limit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                      " ON CONFLICT (sha256, channel) DO UPDATE SET unit = excluded.unit,"
                      " min_v = excluded.min_v, max_v = excluded.max_v,"
                      " mean_v = excluded.mean_v, mkt = excluded.mkt,"
                      " low_limit = excluded.low_limit, high_limit = excluded.high_limit",
                      {SqlText(r.sha256), c.channel, SqlText(c.unit), SqlNumber(c.min),
                       SqlNumber(c.max), SqlNumber(c.mean), SqlNumber(c.mkt), SqlNumber(c.lowLimit),
                       SqlNumber(c.highLimit)})) {
            return Fail("store a record's channels", q.lastError());
        }
    }
    // Only a save by the program resets the tamper baseline of an existing path. An indexing keeps
    // first_sha256 and first_indexed as first inserted, so a later different hash shows the path
    // as changed.
    const QString baseline = origin == Origin::Saved ? ", first_sha256 = excluded.first_sha256,"
                                                       " first_indexed = excluded.first_indexed"
                                                     : "";
    // A new path takes its current hash as baseline and now as first_indexed. An existing one is
    // updated and marked present again.
    if (!RunQuery(q,
                  "INSERT INTO files (path, sha256, size, mtime, missing, first_sha256,"
                  " first_indexed) VALUES (?, ?, ?, ?, 0, ?, ?)"
                  " ON CONFLICT (path) DO UPDATE SET sha256 = excluded.sha256,"
                  " size = excluded.size, mtime = excluded.mtime, missing = 0" +
                      baseline,
                  {column, SqlText(r.sha256), qint64(scan.stamp.size), qint64(scan.stamp.mtime),
                   SqlText(r.sha256), now})) {
        return Fail("store a file's entry", q.lastError());
    }
    // The path reads as a record now, so any earlier refusal of it no longer holds.
    if (!RunQuery(q, "DELETE FROM refused WHERE path = ?", {column})) {
        return Fail("clear a refusal", q.lastError());
    }
    // Example: the path held hash A and now holds B, so the rows of A are dropped unless another
    // files row still has sha256 A. The record_bytes rows are not touched, so earlier bytes stay.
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
}

// Lists path as refused, with the read error stored as its integer value and the stamp it had. It
// also marks a catalogued path missing, and a path not in files changes only the refused table.
bool Catalogue::WriteRefusal(const std::string& path, RecordReadError reason,
                             const FileStamp& stamp)
{
    const QVariant column = PathColumn(path);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!RunQuery(q,
                  "INSERT INTO refused (path, reason, size, mtime) VALUES (?, ?, ?, ?)"
                  " ON CONFLICT (path) DO UPDATE SET reason = excluded.reason,"
                  " size = excluded.size, mtime = excluded.mtime",
                  {column, SqlText(std::to_string(static_cast<int>(reason))), qint64(stamp.size),
                   qint64(stamp.mtime)})) {
        return Fail("list a refused file", q.lastError());
    }
    // A catalogued path whose content is no longer a record has lost it.
    if (!RunQuery(q, "UPDATE files SET missing = 1 WHERE path = ?", {column})) {
        return Fail("mark a file", q.lastError());
    }
    return true;
}

// Marks a catalogued path missing and forgets any refusal of it. The second statement runs only if
// the first succeeded, so lastError reports whichever one failed.
bool Catalogue::WriteMissing(const std::string& path)
{
    const QVariant column = PathColumn(path);
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!RunQuery(q, "UPDATE files SET missing = 1 WHERE path = ?", {column}) ||
        !RunQuery(q, "DELETE FROM refused WHERE path = ?", {column})) {
        return Fail("mark a missing file", q.lastError());
    }
    return true;
}
