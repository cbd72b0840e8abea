#pragma once

#include "catalogue/CatalogueLocation.h"
#include "catalogue/CatalogueTypes.h"
#include "catalogue/RecordScan.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The record catalogue: one connection to an SQLite file or a PostgreSQL
// database, one schema and one code path for both.
//
// Threads: a Catalogue belongs to the thread that opened it (Qt SQL's rule);
// another thread opens its own. Several Catalogue objects, in one process or
// in several, may share one database: every write is an idempotent upsert in
// its own transaction, so two indexers of one folder store each record once.
//
// Errors: functions that can fail return false or an empty result and leave
// the cause in LastError() (one line, in English, for the log and messages),
// and write it to the diagnostics log. A record file is only ever read.
class Catalogue
{
public:
    // Progress of a long pass: files done of total; called on the caller's thread.
    using Progress = std::function<void(int done, int total)>;

    // Opens (creating and upgrading as needed) the catalogue the setting
    // names; see ParseCatalogueLocation. Null with `error` set when it cannot
    // be used: a corrupt or foreign file, a file locked by another process for
    // longer than the busy time-out, a server that refuses the connection.
    // An SQLite file this process may not write (or in a folder it may not
    // write) is opened read-only: it lists and verifies, and every write
    // fails saying so. Opened for writing, it first takes the records queued
    // for it (see PendingRecords.h).
    static std::unique_ptr<Catalogue> Open(const std::string& setting, std::string* error);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    const CatalogueLocation& Location() const { return m_location; }
    bool ReadOnly() const { return m_readOnly; }
    std::string LastError() const { return m_lastError; }
    int SchemaVersion();

    // Why a file is indexed: a file the program wrote itself sets the tamper
    // baseline anew; one only found keeps the baseline it first had.
    enum class Origin
    {
        Found,
        Saved
    };
    // Indexes one file now (the hook for downloaded, saved and opened
    // records). False when it is not a record (then listed as refused) or
    // the catalogue failed.
    bool IndexFile(const std::filesystem::path& path, Origin origin = Origin::Found);
    // Makes `sha256`, taken at `firstSeen` (seconds since 1970), the tamper
    // baseline of an indexed file: for a record written while the catalogue
    // could not take it.
    bool KeepFirstHash(const std::filesystem::path& path, const std::string& sha256,
                       std::int64_t firstSeen);

    // Remembers the folders and indexes them (recursively). Each file is
    // stored in a transaction of its own; when the catalogue fails the pass
    // stops, and the report says how many files were stored before.
    IndexReport AddFolders(const std::vector<std::filesystem::path>& folders,
                           const Progress& progress = {},
                           const std::atomic<bool>* cancel = nullptr);
    // Brings every known folder and file up to date: new and changed files
    // are read, unchanged ones (same size and modification time) are not,
    // vanished ones are marked missing.
    IndexReport Refresh(const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);
    // Forgets every figure and reads every present file again; the paths, the
    // missing ones and the tamper baselines stay. Ends equal to Refresh().
    // All is written in one transaction at the end: cancelled, failed or
    // interrupted, it leaves the catalogue as it found it.
    IndexReport Rebuild(const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);

    std::vector<std::string> Folders();
    // Forgets a folder: it is no longer searched for new records. The
    // records found there stay catalogued and are still checked. False when
    // the catalogue failed (LastError() says why); forgetting a folder it
    // never knew is no failure.
    bool RemoveFolder(const std::filesystem::path& folder);
    // Newest run first; ties by hash. Channels only when asked for.
    std::vector<CatalogueEntry> List(const CatalogueFilter& filter = {}, bool withChannels = false);
    // The records `filter` finds, in `order`, from the `offset`th on, at most
    // `limit`; sorted by the database, so a view reads only what it shows.
    std::vector<CatalogueEntry> Page(const CatalogueFilter& filter, const CatalogueOrder& order,
                                     int offset, int limit);
    // How many records `filter` finds; -1 when the catalogue cannot be read.
    int Count(const CatalogueFilter& filter);
    std::vector<RefusedFile> Refused();
    // The records catalogued; -1 when the catalogue cannot be read.
    int RecordCount();
    // What the database says it is ("PostgreSQL 15.6", "SQLite 3.40.1").
    std::string ServerVersion();

    // Compares the file's current hash with the one first catalogued for
    // its path.
    VerifyResult Verify(const std::filesystem::path& path);
    // Every present catalogued path.
    std::vector<VerifyResult> VerifyAll();

    // For a layer above that keeps tables of its own in the same database
    // (the audit trail): the connection, for the thread that opened the
    // catalogue only, and a write transaction run as the catalogue's own are
    // (immediate on SQLite, tried once more after a lost connection, refused
    // when read-only). False when `work` or the commit failed; the
    // catalogue's part of the cause is in LastError().
    QSqlDatabase Connection() const;
    bool WriteTransaction(const std::function<bool()>& work);
    // The position a study gave the record with this content; empty for
    // none (or when the catalogue cannot be read). See CataloguePositions.cpp.
    std::string Position(const std::string& sha256);
    // Keeps `label` for the content (an empty label forgets it).
    bool SetPosition(const std::string& sha256, const std::string& label);

    // Record bytes (see CatalogueBytes.cpp). With keeping on, every indexing
    // (IndexFile, AddFolders, Refresh, Rebuild) stores the bytes of each
    // content it reads, once per SHA-256, and never replaces or drops them:
    // a file changed on disk keeps its first content in the catalogue.

    // The bytes of the record with this content, checked against the hash;
    // nullopt when the catalogue does not hold them (or cannot be read: LastError()).
    std::optional<QByteArray> RecordBytes(const std::string& sha256);
    // Whether this catalogue keeps record bytes (the setting, or PostgreSQL's default).
    bool KeepsRecordBytes() const;
    // Turns keeping on or off for every program that uses this catalogue (it
    // is kept in the catalogue itself). Bytes already kept stay.
    bool SetKeepsRecordBytes(bool keep);
    // The hashes (lower-case hex) of the contents whose bytes are held and
    // that start with `prefix`, in order, at most `limit`; empty on failure
    // too (LastError() then says why).
    std::vector<std::string> HeldRecordHashes(const std::string& prefix, int limit);
    // A catalogued file with its current content and its first (the tamper baseline).
    struct NamedFile
    {
        std::string path;
        std::string sha256;
        std::string firstSha256;
        bool missing = false;
    };
    // The catalogued files whose whole path is `name` (as NormalizedPath
    // gives it) or, for a name without "/", whose file name is `name`.
    std::vector<NamedFile> FilesNamed(const std::string& name);

private:
    Catalogue() = default;
    bool Connect(std::string* error);
    bool Prepare(std::string* error);
    bool PrepareReadOnly(std::string* error);
    struct Known; // what the catalogue holds for each path, read before a pass
    // Reads what is known and walks `folders` (and with `everything`, takes
    // every known path too) into `candidates`; sets the report's total.
    bool Survey(const std::vector<std::string>& folders, bool everything, Known& known,
                std::set<std::string>& candidates, IndexReport& report);
    IndexReport IndexPaths(const std::vector<std::string>& folders, bool everything,
                           const Progress& progress, const std::atomic<bool>* cancel);
    // One file's entry, inside the caller's transaction.
    bool WriteScan(const std::string& path, Origin origin, const ScannedRecord& scan);
    bool WriteRefusal(const std::string& path, RecordReadError reason, const FileStamp& stamp);
    bool WriteMissing(const std::string& path);
    // Stores the bytes of content `sha256` unless some are stored already.
    bool WriteBytes(const std::string& sha256, const QByteArray& bytes);
    // Reads the keeping setting; the engine's default when none is stored.
    void ReadKeepSetting();
    bool Exec(const std::string& sql);
    bool Fail(const std::string& what, const class QSqlError& error);
    // Runs `work` in a transaction; on a lost connection reconnects and runs it
    // once more (every write is an upsert, so nothing is written twice).
    bool Transaction(const std::function<bool()>& work);

    CatalogueLocation m_location;
    QString m_connection;
    std::string m_lastError;
    bool m_readOnly = false;
    bool m_keepBytes = false;
};
