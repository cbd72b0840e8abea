#pragma once

#include "audit/AuditEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Catalogue;

// Which entries a listing wants; every set field must match.
struct AuditFilter
{
    std::optional<std::int64_t> sinceMs; // utcMs at or after
    std::optional<std::int64_t> untilMs; // utcMs before
    std::string user;                    // the operating-system account or the database role
    std::string action;                  // an AuditActionName
    std::string serial;
    // The object: entries whose file is `file` or whose SHA-256 is `sha256`
    // (so a record is found under any name it had).
    std::string file;
    std::string sha256;
};

// What a walk along the chain found.
struct AuditVerdict
{
    bool intact = true;
    std::int64_t entries = 0;  // entries read
    std::int64_t firstBad = 0; // the first entry that does not hold; 0 when intact
    std::string problem;       // what is wrong with it, one line in English
    bool readable = true;      // false: the trail could not be read (LastError())
};

// The append-only audit trail, kept in tables of the catalogue's database
// (audit_entries, with signing_keys and signatures beside it).
//
// Chain: each entry stores the previous entry's hash and its own, the SHA-256
// of that previous hash and its canonical text (AuditEntry.h); Verify()
// recomputes both from the stored columns, so an entry edited in the
// database, removed from the middle or moved to another place is found, and
// named. Removing the newest entries leaves a chain that is whole in itself:
// on SQLite the last appended entry's number and hash are also written beside
// the catalogue (FILE.audit-head), and Verify() reports entries missing after
// it; on PostgreSQL the tables refuse every UPDATE, DELETE and TRUNCATE (a
// trigger, which binds the owner and superusers too; the owner's own UPDATE,
// DELETE and TRUNCATE privileges are revoked as well), so the program's role
// cannot remove an entry. SQLite gets the same triggers, which stop mistakes
// but not someone who drops them: there the chain is the check.
//
// Concurrent writers: appends are serialised (SQLite's write lock, an
// advisory lock on PostgreSQL), so two programs never fork the chain.
//
// Threads: the thread that opened the catalogue, as the catalogue's own rule.
// Errors: false or an empty result, with the cause in LastError().
class AuditTrail
{
public:
    // Opens the trail in `catalogue` (borrowed; it must outlive the trail),
    // making its tables when they are missing. A read-only catalogue without
    // them gives an empty trail that refuses every Append(). `actor` is who
    // the entries of this process are by (its database role is filled in
    // here on PostgreSQL). Null with `error` when the tables cannot be made.
    static std::unique_ptr<AuditTrail> Open(Catalogue& catalogue, const AuditActor& actor,
                                            std::string* error);
    AuditTrail(const AuditTrail&) = delete;
    AuditTrail& operator=(const AuditTrail&) = delete;

    const AuditActor& Actor() const { return m_actor; }
    std::string LastError() const { return m_lastError; }

    // Appends `entry` in a transaction of its own. Fills in the number, the
    // hashes, the actor (this process's) and, when utcMs is 0, the time and
    // offset of now; every text is made valid UTF-8 first. False (nothing
    // stored) when the catalogue cannot be written.
    bool Append(AuditEntry& entry);

    // The entries `filter` finds, oldest first.
    std::vector<AuditEntry> List(const AuditFilter& filter = {});

    // Walks the whole chain from the first entry.
    AuditVerdict Verify();

    // Whether Set Parameters, Stop and signing must be given a reason: a
    // setting of the catalogue, so it binds every program that shares it.
    bool ReasonRequired();
    // Changes that setting, with its own entry in the trail.
    bool SetReasonRequired(bool required);

    // Fingerprint -> public key and printed name registry of the signing keys.
    struct SigningKey
    {
        std::string fingerprint; // as SigningFingerprint() gives it
        std::string publicKey;   // lower-case hex
        std::string name;        // the printed name it was registered with
        std::string osUser;
        std::int64_t registeredMs = 0;
    };
    // Registers a key once; a fingerprint already known keeps its first row.
    bool RegisterKey(const SigningKey& key);
    std::optional<SigningKey> FindKey(const std::string& fingerprint);
    // Keeps a signature statement (one .sig line) for the content `sha256`.
    bool StoreSignature(const std::string& statement, const std::string& sha256,
                        const std::string& path);
    // The statements kept for the content `sha256`, oldest first.
    std::vector<std::string> Signatures(const std::string& sha256);

private:
    explicit AuditTrail(Catalogue& catalogue) : m_catalogue(catalogue) {}
    bool Prepare(std::string* error);
    bool Fail(const std::string& what, const class QSqlError& error);
    std::string HeadFile() const;

    Catalogue& m_catalogue;
    AuditActor m_actor;
    bool m_present = true; // the tables exist
    bool m_postgres = false;
    std::string m_lastError;
};

// The local offset east of UTC, in seconds, at `utcSeconds`.
std::int32_t LocalOffsetSeconds(std::int64_t utcSeconds);
// Milliseconds since 1970 UTC, now.
std::int64_t NowUtcMs();
