/*
 * Finds this user's cache folder for records and fills it from the catalogue, one file per content
 * named by its SHA-256, so a record can be opened where its own file is missing.
 * CacheRecordFromCatalogue checks that the hash text is fit to be a file name. It reuses a cached
 * file whose content still hashes to that name, and otherwise asks the catalogue for the bytes and
 * writes them with WriteFileAtomically. IsInRecordCache lets callers tell these copies apart from
 * catalogued files.
 */
#include "catalogue/RecordCache.h"

#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "model/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace fs = std::filesystem;

fs::path RecordCacheFolder()
{
    // Qt gives an empty string when it knows no cache location; the home folder's ".cache" then
    // stands in.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        base = QDir::homePath() + "/.cache";
    }
    // encodeName gives the name in the file system's own encoding, not UTF-8.
    return fs::path(QFile::encodeName(base).toStdString()) / "quorvel" / "records";
}

bool IsInRecordCache(const fs::path& path)
{
    // Both sides go through NormalizedPath so that they are compared in the same form.
    return IsUnderFolder(NormalizedPath(path), NormalizedPath(RecordCacheFolder()));
}

fs::path CacheRecordFromCatalogue(Catalogue& catalogue, const std::string& sha256,
                                  std::string* error)
{
    // Exactly 64 characters from 0-9 and a-f. Upper-case hex such as "AB…" is refused even though
    // it is a valid hash.
    const bool plainHash =
        sha256.size() == 64 && std::all_of(sha256.begin(), sha256.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
    if (!plainHash) {
        *error = "not a SHA-256: " + sha256; // it becomes a file name
        return {};
    }
    const fs::path file = RecordCacheFolder() / (sha256 + ".LQRec");
    // A copy from an earlier opening serves, unless it was changed since.
    if (Sha256OfFile(file) == sha256) {
        return file;
    }
    const std::optional<QByteArray> bytes = catalogue.RecordBytes(sha256);
    if (!bytes) {
        *error = catalogue.LastError().empty()
                     ? "the record library does not keep this record's bytes"
                     : catalogue.LastError();
        return {};
    }
    std::error_code ec;
    // The error is ignored here: a folder that could not be made shows up as the write below
    // failing.
    fs::create_directories(file.parent_path(), ec);
    const WriteResult written =
        WriteFileAtomically(file, bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!written) {
        *error = file.string() + ": " + WriteFailureText(written);
        return {};
    }
    return file;
}
