#pragma once

#include "catalogue/CatalogueTypes.h"
#include "model/RecordFile.h"

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Reading one file for the catalogue: never writes to it. Any thread may call
// these; they share nothing.

// Size and modification time as the file system reports them; empty when the
// name does not lead to a regular file.
struct FileStamp
{
    std::int64_t size = 0;
    std::int64_t mtime = 0; // nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// Whether a file in a scanned folder is worth reading: a ".LQRec" name (any
// case), or a small regular file that starts with a record magic, so a
// renamed record is found too. Anything else is ignored without a word.
bool IsRecordCandidate(const std::filesystem::path& path);

// Lower-case hexadecimal SHA-256 of the whole file; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);
// The same of bytes in memory.
std::string Sha256OfBytes(const QByteArray& bytes);

// The largest file whose bytes the catalogue keeps (a record file is at most
// about 128 KiB; anything far bigger is a record with junk appended).
inline constexpr std::int64_t kMaxKeptRecordBytes = 4 * 1024 * 1024;
// The whole file, opened by its bytes like Sha256OfFile; empty when it
// cannot be read or is larger than kMaxKeptRecordBytes.
std::optional<QByteArray> ReadRecordBytes(const std::filesystem::path& path);

// A record file read and summarised: the statistics over all samples, the
// hash of the bytes on disk and the stamp they were read under.
struct ScannedRecord
{
    RecordReadError error = RecordReadError::None; // None when `summary` is set
    std::optional<RecordSummary> summary;
    FileStamp stamp;
    // The whole file as hashed, when asked for and not above kMaxKeptRecordBytes.
    QByteArray bytes;
};
// Reads, hashes and summarises. A file that changes while it is read is read
// again (twice at most) so that hash, stamp, figures and bytes belong
// together. With `keepBytes` the hash is taken of the bytes kept.
ScannedRecord ScanRecordFile(const std::filesystem::path& path, bool keepBytes = false);

// The summary of a decoded record image; `sha256` and `size` are the caller's.
RecordSummary SummarizeRecord(const RawRecord& image, int model, bool truncated);
