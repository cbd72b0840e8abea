// Record bytes kept in the catalogue by content, so a program on a computer
// without the file can still open the run.
#include "catalogue/Catalogue.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "catalogue/SqlUtil.h"
#include "diag/Log.h"

#include <QSqlError>
#include <algorithm>

namespace {

constexpr char kKeepKey[] = "keep_record_bytes";

bool IsLowerHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

void Catalogue::ReadKeepSetting()
{
    // A shared catalogue exists to be opened from anywhere; a file of one's
    // own holds the records beside it already, so it keeps them only when asked.
    m_keepBytes = m_location.engine == CatalogueLocation::Engine::Postgresql;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (RunQuery(q, "SELECT value FROM meta WHERE key = ?", {QString(kKeepKey)}) && q.next()) {
        m_keepBytes = q.value(0).toString() == "1";
    }
}

bool Catalogue::KeepsRecordBytes() const
{
    return m_keepBytes;
}

bool Catalogue::SetKeepsRecordBytes(bool keep)
{
    m_lastError.clear();
    const bool stored = Transaction([&] {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        return RunQuery(q,
                        "INSERT INTO meta (key, value) VALUES (?, ?)"
                        " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                        {QString(kKeepKey), QString(keep ? "1" : "0")}) ||
               Fail("keep the record bytes setting", q.lastError());
    });
    if (stored) {
        m_keepBytes = keep;
    }
    return stored;
}

bool Catalogue::WriteBytes(const std::string& sha256, const QByteArray& bytes)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // DO NOTHING: the first bytes stored for a content are the ones kept.
    if (!RunQuery(q,
                  "INSERT INTO record_bytes (sha256, size, bytes) VALUES (?, ?, ?)"
                  " ON CONFLICT (sha256) DO NOTHING",
                  {SqlText(sha256), qint64(bytes.size()), bytes})) {
        return Fail("store a record's bytes", q.lastError());
    }
    return true;
}

std::optional<QByteArray> Catalogue::RecordBytes(const std::string& sha256)
{
    m_lastError.clear();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!RunQuery(q, "SELECT size, bytes FROM record_bytes WHERE sha256 = ?", {SqlText(sha256)})) {
        Fail("read a record's bytes", q.lastError());
        return std::nullopt;
    }
    if (!q.next()) {
        return std::nullopt;
    }
    const qint64 size = q.value(0).toLongLong();
    QByteArray bytes = q.value(1).toByteArray();
    // A row changed by hand or damaged on the way is never handed out as the record.
    if (bytes.size() != size || Sha256OfBytes(bytes) != sha256) {
        m_lastError = "the bytes kept for " + sha256 + " do not match their hash (" +
                      std::to_string(bytes.size()) + " bytes kept, " + std::to_string(size) +
                      " recorded): the catalogue's copy is damaged";
        if (diag::Enabled()) {
            diag::Write(diag::Level::Error, "catalogue", m_lastError);
        }
        return std::nullopt;
    }
    return bytes;
}

std::vector<std::string> Catalogue::HeldRecordHashes(const std::string& prefix, int limit)
{
    m_lastError.clear();
    std::vector<std::string> hashes;
    if (!IsLowerHex(prefix) || limit <= 0) {
        return hashes; // also keeps LIKE's own characters out of the pattern
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!RunQuery(q, "SELECT sha256 FROM record_bytes WHERE sha256 LIKE ? ORDER BY sha256 LIMIT ?",
                  {SqlText(prefix + "%"), limit})) {
        Fail("look up kept records", q.lastError());
        return hashes;
    }
    while (q.next()) {
        hashes.push_back(TextOf(q.value(0)));
    }
    return hashes;
}

std::vector<Catalogue::NamedFile> Catalogue::FilesNamed(const std::string& name)
{
    m_lastError.clear();
    std::vector<NamedFile> files;
    if (name.empty()) {
        return files;
    }
    const bool wholePath = name.find('/') != std::string::npos;
    const std::string wanted = wholePath ? NormalizedPath(name) : name;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Names are compared by their bytes here: the column may hold them encoded.
    if (!q.exec("SELECT path, sha256, first_sha256, missing FROM files ORDER BY path")) {
        Fail("read the catalogued files", q.lastError());
        return files;
    }
    while (q.next()) {
        std::string path = PathOfColumn(q.value(0));
        const std::string leaf = path.substr(path.rfind('/') + 1);
        if ((wholePath ? path : leaf) == wanted) {
            files.push_back(
                {std::move(path), TextOf(q.value(1)), TextOf(q.value(2)), q.value(3).toInt() != 0});
        }
    }
    return files;
}
