/*
 * Looks up catalogued records by content hash and loads one record's bytes for the web viewer.
 * FindEntry asks CataloguedPaths for the paths carrying the hash, then uses the first path as
 * catalogue search text and keeps the entry whose hash matches. LoadRecordForWeb prefers the bytes
 * the catalogue keeps, writing them into a private TempFolder so readers that take a path can open
 * them. Otherwise it reads the first present catalogued file, refusing anything longer than a
 * record can be.
 */
#include "web/WebRecord.h"

#include "model/DeviceModel.h"

#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <fstream>

bool IsSha256Text(std::string_view text)
{
    // Upper-case digits fail as well: a 64-character string containing one 'A' is rejected, so
    // only the exact lower-case form passes.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string> CataloguedPaths(Catalogue& catalogue, const std::string& sha256,
                                         std::string* error)
{
    std::vector<std::string> paths;
    // A malformed hash returns empty without touching error, so callers treat it as not found
    // rather than as a read failure.
    if (!IsSha256Text(sha256)) {
        return paths;
    }
    QSqlQuery q(catalogue.Connection());
    q.setForwardOnly(true);
    if (!q.prepare("SELECT path FROM files WHERE sha256 = ? ORDER BY path")) {
        *error = "the catalogue cannot be read";
        return paths;
    }
    q.addBindValue(QString::fromStdString(sha256));
    if (!q.exec()) {
        *error = "the catalogue cannot be read";
        return paths;
    }
    while (q.next()) {
        paths.push_back(q.value(0).toString().toStdString());
    }
    return paths;
}

std::optional<CatalogueEntry> FindEntry(Catalogue& catalogue, const std::string& sha256,
                                        std::string* error)
{
    const std::vector<std::string> paths = CataloguedPaths(catalogue, sha256, error);
    if (paths.empty()) {
        return std::nullopt;
    }
    // The catalogue lists by search only; a path of the record narrows the
    // search to a few entries, and the hash picks the one.
    CatalogueFilter filter;
    filter.text = paths.front();
    for (CatalogueEntry& entry : catalogue.List(filter)) {
        if (entry.record.sha256 == sha256) {
            return std::move(entry);
        }
    }
    // No entry with this hash in the search results leaves error untouched unless the catalogue
    // itself reports a failure.
    if (!catalogue.LastError().empty()) {
        *error = catalogue.LastError();
    }
    return std::nullopt;
}

WebRecordFile LoadRecordForWeb(Catalogue& catalogue, const CatalogueEntry& entry)
{
    WebRecordFile file;
    // The catalogued file that is present: integrity, signatures and the
    // audit entries are about it.
    for (const RecordPath& p : entry.paths) {
        std::error_code ec;
        if (!p.missing && std::filesystem::is_regular_file(p.path, ec)) {
            file.catalogued = p.path;
            break;
        }
    }
    const std::string& named = !file.catalogued.empty() ? file.catalogued
                               : !entry.paths.empty()   ? entry.paths.front().path
                                                        : entry.record.sha256 + ".LQRec";
    file.name = std::filesystem::path(named).filename().string();

    // The library's own copy first: it is the content the link names, even
    // when the file has changed since or is gone.
    if (std::optional<QByteArray> kept = catalogue.RecordBytes(entry.record.sha256)) {
        // The TempFolder is moved into file.copy, so the written file lives as long as any copy of
        // the returned WebRecordFile.
        auto copy = std::make_shared<TempFolder>();
        const std::string path = copy->File(file.name);
        std::ofstream out(path, std::ios::binary);
        out.write(kept->constData(), kept->size());
        // If the folder was not made or the write did not flush, the kept bytes are dropped and
        // the catalogued file is read instead.
        if (copy->Ok() && out.flush()) {
            file.bytes = kept->toStdString();
            file.path = path;
            file.copy = std::move(copy);
            file.fromCatalogue = true;
            return file;
        }
    }
    if (file.catalogued.empty()) {
        file.error = "the file is missing: " + named;
        return file;
    }
    // Asks for one byte more than the largest valid size, so an over-long file shows up without
    // reading it all: any file of most+1 bytes or more gives gcount most+1 and is refused.
    const std::size_t most = kRawRecordCapacity + kRecordHeaderSize;
    std::ifstream in(file.catalogued, std::ios::binary);
    std::string bytes(most + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad() || bytes.size() > most) {
        file.error = "not a record file: " + file.catalogued; // no record file is this long
        return file;
    }
    file.bytes = std::move(bytes);
    file.path = file.catalogued;
    return file;
}
