#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of the audit trail and its canonical text. Plain data and pure
// functions; any thread may call them.

// What was done. The names are stored, so they never change.
enum class AuditAction
{
    Connect,          // instrument identified: model, serial, device path
    ReadParameters,   // serial
    SetParameters,    // serial, every changed field
    SetTime,          // serial, old instrument clock and new clock
    Stop,             // serial
    Download,         // serial, file, SHA-256, samples
    OpenRecord,       // file, SHA-256
    Export,           // source file, output and its SHA-256 (in `changes`)
    Report,           // source file, output and its SHA-256 (in `changes`)
    Sign,             // file, SHA-256, meaning and key (in `changes`)
    LibraryAdd,       // folder
    LibraryRemove,    // folder
    CatalogueSetting, // old and new setting, passwords masked
};

enum class AuditOutcome
{
    Done,
    Failed,   // `cause` says why
    Cancelled // by the user; `cause` may say where
};

// "set-parameters", "download", ...; and back (false for an unknown name).
std::string_view AuditActionName(AuditAction action);
bool AuditActionFromName(std::string_view name, AuditAction* action);
std::string_view AuditOutcomeName(AuditOutcome outcome);
bool AuditOutcomeFromName(std::string_view name, AuditOutcome* outcome);

// One changed value: a parameter's field, the instrument's clock, the
// catalogue setting, an output written.
struct AuditChange
{
    std::string field;
    std::string oldValue;
    std::string newValue;
    bool operator==(const AuditChange&) const = default;
};

// Who acted, with what.
struct AuditActor
{
    std::string osUser;  // the operating-system account
    std::string host;    // the computer's name
    std::string dbRole;  // the database role on PostgreSQL; empty on SQLite
    std::string program; // "quorvel", "quorvel-zh", "quorvel-cli"
    std::string version; // "1.0.0"
    std::string edition; // "en" or "zh"
    bool operator==(const AuditActor&) const = default;
};

// Every text is UTF-8 and kept byte for byte (quotes, line breaks and any
// Unicode included); a byte sequence that is not UTF-8 is stored with
// U+FFFD in its place, since neither engine keeps such text (NUL too: a
// PostgreSQL text cannot hold one).
struct AuditEntry
{
    std::int64_t seq = 0;       // 1, 2, 3 ... in the order appended; given by the trail
    std::int64_t utcMs = 0;     // milliseconds since 1970-01-01 UTC
    std::int32_t offsetSec = 0; // the local offset east of UTC then, in seconds
    AuditActor actor;
    AuditAction action = AuditAction::Connect;
    AuditOutcome outcome = AuditOutcome::Done;
    std::string model;         // instrument model ("LQ310"); empty when none
    std::string serial;        // instrument serial number; empty when none
    std::string file;          // the object: a record file, a folder, a device path
    std::string sha256;        // lower-case hex of `file`'s content; empty when none
    std::int64_t samples = -1; // samples downloaded; -1 when none
    std::vector<AuditChange> changes;
    std::string reason;   // the user's, when one was given
    std::string cause;    // why it failed or was cancelled
    std::string prevHash; // the previous entry's hash; 64 zeros for the first
    std::string hash;     // SHA-256 over prevHash and the canonical text
    bool operator==(const AuditEntry&) const = default;
};

// The hash the first entry chains to.
const std::string& AuditGenesisHash();

// The changes as JSON text: [["field","old","new"],...], escaped as below.
// The trail stores this text as it is and hashes it as stored.
std::string AuditChangesJson(const std::vector<AuditChange>& changes);
// Parses what AuditChangesJson made; false for anything else.
bool ParseAuditChangesJson(std::string_view json, std::vector<AuditChange>* changes);

// The canonical text of an entry: one JSON object, without line breaks, with
// the keys always in this order and nothing else:
//   {"seq":N,"utc_ms":N,"offset_s":N,"os_user":S,"host":S,"db_role":S,
//    "program":S,"version":S,"edition":S,"action":S,"outcome":S,"model":S,
//    "serial":S,"file":S,"sha256":S,"samples":N,"changes":C,"reason":S,
//    "cause":S}
// N is a decimal integer, S a JSON string in which '"', '\\' and every byte
// below 0x20 and 0x7F are escaped (\" \\ \uXXXX) and every other byte is
// copied, and C the stored changes text (AuditChangesJson). The same entry
// always gives the same bytes and two entries never give the same ones.
// `changesJson` is the text stored for the changes.
std::string AuditCanonicalText(const AuditEntry& entry, std::string_view changesJson);

// Lower-case hex SHA-256 of `prevHash`, a line feed and `canonical`.
std::string AuditChainHash(std::string_view prevHash, std::string_view canonical);

// `text` as a JSON string, quotes included, escaped as the canonical text is.
std::string AuditJsonString(std::string_view text);
// `text` with every sequence that is not UTF-8, and every NUL, replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
// Lower-case hex SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);
