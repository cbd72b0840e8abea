#include "web/WebRecord.h"

#include "model/DeviceModel.h"

#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <fstream>

bool IsSha256Text(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string> CataloguedPaths(Catalogue& catalogue, const std::string& sha256,
                                         std::string* error)
{
    std::vector<std::string> paths;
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
    if (!catalogue.LastError().empty()) {
        *error = catalogue.LastError();
    }
    return std::nullopt;
}

WebRecordFile LoadRecordForWeb(Catalogue&, const CatalogueEntry& entry)
{
    WebRecordFile file;
    const std::size_t most = kRawRecordCapacity + kRecordHeaderSize;
    for (const RecordPath& p : entry.paths) {
        if (p.missing) {
            continue;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p.path, ec)) {
            continue;
        }
        std::ifstream in(p.path, std::ios::binary);
        std::string bytes(most + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.bad()) {
            continue;
        }
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > most) {
            continue; // no record file is this long
        }
        file.bytes = std::move(bytes);
        file.path = p.path;
        file.catalogued = p.path;
        file.name = std::filesystem::path(p.path).filename().string();
        return file;
    }
    file.error =
        entry.paths.empty() ? "no path" : "the file is missing: " + entry.paths.front().path;
    return file;
}
