/*
 * Keeps an append-only audit trail in the catalogue's database, on SQLite or PostgreSQL. Open runs
 * Prepare, which creates the tables and the guards against UPDATE and DELETE once, marked by a
 * schema version in the meta table. Append gives each entry the next seq and chains it to the last
 * entry's hash inside one write transaction; on SQLite it then writes a head file with the last
 * seq and hash. Verify walks the rows in seq order, recomputing every hash and checking the head
 * file. Signing keys and signatures share the database; failures leave their cause in m_lastError.
 */
#include "audit/AuditTrail.h"

#include "catalogue/Catalogue.h"
#include "catalogue/SqlUtil.h"
#include "diag/Log.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

// Serialises appends on PostgreSQL; the catalogue's schema lock is another key.
constexpr int kAppendLockKey = 0x51C7A107;
// A different key, so schema work and appends never wait on each other's lock.
constexpr int kSchemaLockKey = 0x51C7A108;

// Every statement uses IF NOT EXISTS, so running the list again over an existing schema changes
// nothing.
const std::vector<std::string>& CommonSchema()
{
    static const std::vector<std::string> statements{
        "CREATE TABLE IF NOT EXISTS audit_entries ("
        " seq BIGINT PRIMARY KEY, utc_ms BIGINT NOT NULL, offset_s INTEGER NOT NULL,"
        " os_user TEXT NOT NULL, host TEXT NOT NULL, db_role TEXT NOT NULL,"
        " program TEXT NOT NULL, version TEXT NOT NULL, edition TEXT NOT NULL,"
        " action TEXT NOT NULL, outcome TEXT NOT NULL, model TEXT NOT NULL,"
        " serial TEXT NOT NULL, file TEXT NOT NULL, sha256 TEXT NOT NULL,"
        " samples BIGINT NOT NULL, changes TEXT NOT NULL, reason TEXT NOT NULL,"
        " cause TEXT NOT NULL, prev_hash TEXT NOT NULL, hash TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS audit_entries_utc ON audit_entries (utc_ms)",
        "CREATE INDEX IF NOT EXISTS audit_entries_sha256 ON audit_entries (sha256)",
        "CREATE TABLE IF NOT EXISTS signing_keys ("
        " fingerprint TEXT PRIMARY KEY, public_key TEXT NOT NULL, name TEXT NOT NULL,"
        " os_user TEXT NOT NULL, registered_ms BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS signatures ("
        " statement TEXT PRIMARY KEY, sha256 TEXT NOT NULL, path TEXT NOT NULL,"
        " stored_ms BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS signatures_sha256 ON signatures (sha256)",
    };
    return statements;
}

// The triggers abort any UPDATE or DELETE of an entry, so on SQLite rows can only be added.
const std::vector<std::string>& SqliteGuards()
{
    static const std::vector<std::string> statements{
        "CREATE TRIGGER IF NOT EXISTS audit_entries_no_update BEFORE UPDATE ON audit_entries"
        " BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END",
        "CREATE TRIGGER IF NOT EXISTS audit_entries_no_delete BEFORE DELETE ON audit_entries"
        " BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END",
    };
    return statements;
}

// A trigger binds the table's owner and superusers too, where privileges do
// not; the revoke keeps a plain UPDATE from even reaching the trigger.
const std::vector<std::string>& PostgresGuards()
{
    // The triggers are dropped and created again so the list can run a second time without failing
    // on an existing trigger.
    static const std::vector<std::string> statements{
        "CREATE OR REPLACE FUNCTION quorvel_audit_append_only() RETURNS trigger"
        " LANGUAGE plpgsql AS $$ BEGIN"
        " RAISE EXCEPTION 'the audit trail is append-only'; END $$",
        "DROP TRIGGER IF EXISTS audit_entries_append_only ON audit_entries",
        "CREATE TRIGGER audit_entries_append_only BEFORE UPDATE OR DELETE ON audit_entries"
        " FOR EACH ROW EXECUTE FUNCTION quorvel_audit_append_only()",
        "DROP TRIGGER IF EXISTS audit_entries_no_truncate ON audit_entries",
        "CREATE TRIGGER audit_entries_no_truncate BEFORE TRUNCATE ON audit_entries"
        " FOR EACH STATEMENT EXECUTE FUNCTION quorvel_audit_append_only()",
        "REVOKE UPDATE, DELETE, TRUNCATE ON audit_entries FROM PUBLIC, CURRENT_USER",
    };
    return statements;
}

// The order EntryOf reads by index and Append binds its 21 values in; the three must change
// together.
constexpr char kColumns[] =
    "seq, utc_ms, offset_s, os_user, host, db_role, program, version, edition, action, outcome,"
    " model, serial, file, sha256, samples, changes, reason, cause, prev_hash, hash";

// One row in the column order above; `changesJson` is the stored text. The
// walk along the chain leaves the changes unparsed: the hash covers their text.
AuditEntry EntryOf(const QSqlQuery& q, std::string* changesJson, bool* wellFormed,
                   bool parseChanges = true)
{
    AuditEntry e;
    e.seq = q.value(0).toLongLong();
    e.utcMs = q.value(1).toLongLong();
    e.offsetSec = q.value(2).toInt();
    e.actor = {TextOf(q.value(3)), TextOf(q.value(4)), TextOf(q.value(5)),
               TextOf(q.value(6)), TextOf(q.value(7)), TextOf(q.value(8))};
    const std::string action = TextOf(q.value(9));
    const std::string outcome = TextOf(q.value(10));
    // Both lookups always run, the outcome's placed before `&& ok`, so one unknown name does not
    // skip the other; an unknown name leaves the field at its default and clears ok.
    bool ok = AuditActionFromName(action, &e.action);
    ok = AuditOutcomeFromName(outcome, &e.outcome) && ok;
    e.model = TextOf(q.value(11));
    e.serial = TextOf(q.value(12));
    e.file = TextOf(q.value(13));
    e.sha256 = TextOf(q.value(14));
    e.samples = q.value(15).toLongLong();
    *changesJson = TextOf(q.value(16));
    if (parseChanges) {
        ok = ParseAuditChangesJson(*changesJson, &e.changes) && ok;
    }
    e.reason = TextOf(q.value(17));
    e.cause = TextOf(q.value(18));
    e.prevHash = TextOf(q.value(19));
    e.hash = TextOf(q.value(20));
    if (wellFormed != nullptr) {
        *wellFormed = ok;
    }
    return e;
}

// Applied before the changes text and the hash are built, so the hash covers exactly the text the
// database will hold and a later read recomputes the same value.
void Normalise(AuditEntry& e)
{
    for (std::string* text :
         {&e.actor.osUser, &e.actor.host, &e.actor.dbRole, &e.actor.program, &e.actor.version,
          &e.actor.edition, &e.model, &e.serial, &e.file, &e.sha256, &e.reason, &e.cause}) {
        *text = ValidUtf8(*text);
    }
    for (AuditChange& c : e.changes) {
        c.field = ValidUtf8(c.field);
        c.oldValue = ValidUtf8(c.oldValue);
        c.newValue = ValidUtf8(c.newValue);
    }
}

} // namespace

// tm_gmtoff is the offset east of UTC in seconds, daylight saving included; if the time cannot be
// converted the offset is taken as 0.
std::int32_t LocalOffsetSeconds(std::int64_t utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::int64_t NowUtcMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Returns null when Prepare fails, after logging the cause and passing it to `error` when one is
// given.
std::unique_ptr<AuditTrail> AuditTrail::Open(Catalogue& catalogue, const AuditActor& actor,
                                             std::string* error)
{
    std::unique_ptr<AuditTrail> trail(new AuditTrail(catalogue));
    trail->m_actor = actor;
    trail->m_postgres = catalogue.Location().engine == CatalogueLocation::Engine::Postgresql;
    std::string why;
    if (!trail->Prepare(&why)) {
        if (diag::Enabled()) {
            diag::Write(diag::Level::Error, "audit", why);
        }
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    return trail;
}

bool AuditTrail::Prepare(std::string* error)
{
    QSqlQuery q(m_catalogue.Connection());
    // Only PostgreSQL has a role; on SQLite dbRole stays as the actor gave it.
    if (m_postgres && q.exec("SELECT current_user") && q.next()) {
        m_actor.dbRole = TextOf(q.value(0));
    }
    // A complete trail needs no schema work, which on PostgreSQL would lock
    // the tables other clients are writing.
    if (q.exec("SELECT value FROM meta WHERE key = 'audit_schema_version'") && q.next() &&
        q.value(0).toInt() >= 1) {
        return true;
    }
    // A read-only catalogue cannot make the tables; the trail counts as present only if the table
    // can already be queried, which Append, List and Verify check.
    if (m_catalogue.ReadOnly()) {
        m_present = q.exec("SELECT COUNT(*) FROM audit_entries");
        return true;
    }
    const bool done = m_catalogue.WriteTransaction([&] {
        // Clients that find no schema queue on this lock, and the check below runs again once it
        // is held, so only the first creates the tables.
        if (m_postgres &&
            !q.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey))) {
            return Fail("lock the audit schema", q.lastError());
        }
        if (q.exec("SELECT value FROM meta WHERE key = 'audit_schema_version'") && q.next() &&
            q.value(0).toInt() >= 1) {
            return true; // another client made it while this one waited
        }
        std::vector<std::string> statements = CommonSchema();
        const auto& guards = m_postgres ? PostgresGuards() : SqliteGuards();
        statements.insert(statements.end(), guards.begin(), guards.end());
        // Written last, in the same transaction, so the version only appears together with the
        // tables.
        statements.emplace_back("INSERT INTO meta (key, value) VALUES ('audit_schema_version',"
                                " '1') ON CONFLICT (key) DO NOTHING");
        for (const std::string& sql : statements) {
            if (!q.exec(QString::fromStdString(sql))) {
                return Fail("make the audit trail's tables", q.lastError());
            }
        }
        return true;
    });
    if (!done) {
        *error = m_lastError.empty() ? m_catalogue.LastError() : m_lastError;
        return false;
    }
    return true;
}

// Always returns false, so a transaction body can end with `return Fail(...)`. An empty driver
// text is replaced by the likeliest cause for the engine.
bool AuditTrail::Fail(const std::string& what, const QSqlError& error)
{
    std::string why = error.text().trimmed().toStdString();
    if (why.empty()) {
        why = m_postgres ? "the connection to the server was lost"
                         : "the catalogue is busy or locked by another program";
    }
    m_lastError = "cannot " + what + ": " + why;
    if (diag::Enabled()) {
        diag::Write(diag::Level::Error, "audit", m_lastError);
    }
    return false;
}

std::string AuditTrail::HeadFile() const
{
    // PostgreSQL keeps no head file, so the head checks in Verify apply to SQLite only.
    if (m_postgres) {
        return {};
    }
    return m_catalogue.Location().sqlitePath + ".audit-head";
}

bool AuditTrail::Append(AuditEntry& entry)
{
    m_lastError.clear();
    if (!m_present || m_catalogue.ReadOnly()) {
        m_lastError = "the catalogue " + m_catalogue.Location().Describe() +
                      " is read-only, so the audit trail cannot be written";
        return false;
    }
    // The actor is always the trail's own, whatever the caller set; a utcMs of 0 means now, with
    // the local offset at that moment.
    entry.actor = m_actor;
    if (entry.utcMs == 0) {
        entry.utcMs = NowUtcMs();
        entry.offsetSec = LocalOffsetSeconds(entry.utcMs / 1000);
    }
    Normalise(entry);
    const std::string changes = AuditChangesJson(entry.changes);
    // Work happens on a copy so the caller's entry gets seq, prevHash and hash only after the
    // insert committed.
    AuditEntry stored = entry;
    const bool done = m_catalogue.WriteTransaction([&] {
        QSqlQuery q(m_catalogue.Connection());
        // The advisory lock, held to the end of the transaction, keeps two PostgreSQL clients from
        // reading the same last entry and both taking the same seq.
        if (m_postgres &&
            !q.exec(QString("SELECT pg_advisory_xact_lock(%1)").arg(kAppendLockKey))) {
            return Fail("lock the audit trail", q.lastError());
        }
        if (!q.exec("SELECT seq, hash FROM audit_entries ORDER BY seq DESC LIMIT 1")) {
            return Fail("read the audit trail's last entry", q.lastError());
        }
        // An empty trail starts at seq 1 chained to the genesis hash; otherwise, if the last entry
        // is 41, this one is 42 and its prevHash is entry 41's hash.
        stored.seq = 1;
        stored.prevHash = AuditGenesisHash();
        if (q.next()) {
            stored.seq = q.value(0).toLongLong() + 1;
            stored.prevHash = TextOf(q.value(1));
        }
        stored.hash = AuditChainHash(stored.prevHash, AuditCanonicalText(stored, changes));
        const QString sql = QString("INSERT INTO audit_entries (%1) VALUES "
                                    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                                .arg(kColumns);
        const AuditActor& a = stored.actor;
        if (!RunQuery(q, sql,
                      {qint64(stored.seq),
                       qint64(stored.utcMs),
                       stored.offsetSec,
                       SqlText(a.osUser),
                       SqlText(a.host),
                       SqlText(a.dbRole),
                       SqlText(a.program),
                       SqlText(a.version),
                       SqlText(a.edition),
                       SqlText(std::string(AuditActionName(stored.action))),
                       SqlText(std::string(AuditOutcomeName(stored.outcome))),
                       SqlText(stored.model),
                       SqlText(stored.serial),
                       SqlText(stored.file),
                       SqlText(stored.sha256),
                       qint64(stored.samples),
                       SqlText(changes),
                       SqlText(stored.reason),
                       SqlText(stored.cause),
                       SqlText(stored.prevHash),
                       SqlText(stored.hash)})) {
            return Fail("append to the audit trail", q.lastError());
        }
        return true;
    });
    if (!done) {
        if (m_lastError.empty()) {
            m_lastError = m_catalogue.LastError();
        }
        return false;
    }
    entry = stored;
    if (const std::string head = HeadFile(); !head.empty()) {
        // Written beside the database and renamed into place; a stale head
        // (another program's append landing in between) only weakens the
        // check, it never raises a false alarm.
        const std::string temp = head + "." + std::to_string(::getpid());
        {
            std::ofstream out(temp, std::ios::trunc);
            // Verify reads this line back as the seq, then the hash.
            out << entry.seq << ' ' << entry.hash << '\n';
        }
        std::error_code ec;
        std::filesystem::rename(temp, head, ec);
    }
    return true;
}

std::vector<AuditEntry> AuditTrail::List(const AuditFilter& f)
{
    std::vector<AuditEntry> out;
    m_lastError.clear();
    if (!m_present) {
        return out;
    }
    // Each filter given adds one condition, all joined with AND; since is inclusive and until
    // exclusive, and a user matches either the account or the database role.
    QStringList where;
    QVariantList values;
    if (f.sinceMs) {
        where << "utc_ms >= ?";
        values << qint64(*f.sinceMs);
    }
    if (f.untilMs) {
        where << "utc_ms < ?";
        values << qint64(*f.untilMs);
    }
    if (!f.user.empty()) {
        where << "(os_user = ? OR db_role = ?)";
        values << SqlText(f.user) << SqlText(f.user);
    }
    if (!f.action.empty()) {
        where << "action = ?";
        values << SqlText(f.action);
    }
    if (!f.serial.empty()) {
        where << "serial = ?";
        values << SqlText(f.serial);
    }
    // A given file or hash matches either column; an empty side is bound to a one-byte control
    // text rather than "", so rows whose column is empty do not match it.
    if (!f.file.empty() || !f.sha256.empty()) {
        where << "(file = ? OR sha256 = ?)";
        values << SqlText(f.file.empty() ? std::string("\x01") : f.file)
               << SqlText(f.sha256.empty() ? std::string("\x01") : f.sha256);
    }
    QString sql = QString("SELECT %1 FROM audit_entries").arg(kColumns);
    if (!where.isEmpty()) {
        sql += " WHERE " + where.join(" AND ");
    }
    // Ordering by seq returns entries in the order they were appended.
    sql += " ORDER BY seq";
    QSqlQuery q(m_catalogue.Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        Fail("read the audit trail", q.lastError());
        return out;
    }
    for (const QVariant& v : values) {
        q.addBindValue(v);
    }
    if (!q.exec()) {
        Fail("read the audit trail", q.lastError());
        return out;
    }
    std::string changes;
    while (q.next()) {
        // Unknown action or outcome names are not reported here; Verify is what flags them.
        out.push_back(EntryOf(q, &changes, nullptr));
    }
    return out;
}

AuditVerdict AuditTrail::Verify()
{
    AuditVerdict verdict;
    m_lastError.clear();
    if (!m_present) {
        return verdict;
    }
    QSqlQuery q(m_catalogue.Connection());
    q.setForwardOnly(true);
    if (!q.exec(QString("SELECT %1 FROM audit_entries ORDER BY seq").arg(kColumns))) {
        Fail("read the audit trail", q.lastError());
        verdict.readable = false;
        verdict.intact = false;
        return verdict;
    }
    // Records only the first break; each caller returns right after it.
    auto broken = [&](std::int64_t seq, std::string problem) {
        verdict.intact = false;
        verdict.firstBad = seq;
        verdict.problem = std::move(problem);
    };
    // The first entry must carry seq 1 and chain to the genesis hash.
    std::string prev = AuditGenesisHash();
    std::string changes;
    std::int64_t expected = 1;
    std::string lastHash;
    while (q.next()) {
        bool wellFormed = true;
        // The changes are left unparsed: the hash is recomputed from the stored changes text,
        // exactly the bytes Append hashed.
        const AuditEntry e = EntryOf(q, &changes, &wellFormed, false);
        ++verdict.entries;
        const std::int64_t place = e.seq == expected ? e.seq : expected;
        // A gap or a repeat in seq stops the walk. Example: seqs 1, 2, 4 report "entries 3 to 3
        // are missing"; seqs 1, 2, 2 report "entry 2 is out of order".
        if (e.seq != expected) {
            broken(place, e.seq > expected ? "entries " + std::to_string(expected) + " to " +
                                                 std::to_string(e.seq - 1) + " are missing"
                                           : "entry " + std::to_string(e.seq) + " is out of order");
            return verdict;
        }
        // A removed, moved or reinserted entry breaks the link even when its own hash still
        // matches its text.
        if (e.prevHash != prev) {
            broken(place, "it does not follow the entry before it (removed, moved or changed)");
            return verdict;
        }
        // An action or outcome name the program does not know is itself an
        // edit: no program ever wrote one.
        if (!wellFormed || AuditChainHash(e.prevHash, AuditCanonicalText(e, changes)) != e.hash) {
            broken(place, "its content does not match its hash (changed after it was written)");
            return verdict;
        }
        prev = e.hash;
        lastHash = e.hash;
        ++expected;
    }
    // The head catches what the chain alone cannot: rows cut from the end, or a whole trail
    // swapped for another consistent one. Example: head 10 over a trail ending at 7 reports
    // entries 8 to 10 missing; a head below the last seq is taken as stale and passes.
    if (const std::string head = HeadFile(); !head.empty()) {
        std::ifstream in(head);
        std::int64_t headSeq = 0;
        std::string headHash;
        if (in >> headSeq >> headHash) {
            const std::int64_t last = expected - 1;
            if (headSeq > last) {
                broken(last + 1, "entries " + std::to_string(last + 1) + " to " +
                                     std::to_string(headSeq) +
                                     " are missing: the trail was cut short");
            } else if (headSeq == last && headHash != lastHash) {
                broken(last, "it is not the entry last appended (the trail was replaced)");
            }
        }
    }
    return verdict;
}

// Only a stored "1" means required; a missing key or failed query reads as not required.
bool AuditTrail::ReasonRequired()
{
    QSqlQuery q(m_catalogue.Connection());
    return q.exec("SELECT value FROM meta WHERE key = 'audit_reason_required'") && q.next() &&
           q.value(0).toString() == "1";
}

bool AuditTrail::SetReasonRequired(bool required)
{
    // The entry first: a setting changed without its entry would be an act
    // without a trail.
    AuditEntry entry;
    entry.action = AuditAction::CatalogueSetting;
    entry.changes.push_back(
        {"reason required", ReasonRequired() ? "yes" : "no", required ? "yes" : "no"});
    if (!Append(entry)) {
        return false;
    }
    // If this write fails the entry already recorded the change, and the setting keeps its old
    // value.
    const bool done = m_catalogue.WriteTransaction([&] {
        QSqlQuery q(m_catalogue.Connection());
        if (!RunQuery(q,
                      "INSERT INTO meta (key, value) VALUES ('audit_reason_required', ?)"
                      " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                      {QString(required ? "1" : "0")})) {
            return Fail("change the reason setting", q.lastError());
        }
        return true;
    });
    if (!done && m_lastError.empty()) {
        m_lastError = m_catalogue.LastError();
    }
    return done;
}

// A fingerprint already registered keeps its first row; registering it again succeeds and changes
// nothing.
bool AuditTrail::RegisterKey(const SigningKey& key)
{
    m_lastError.clear();
    const bool done = m_catalogue.WriteTransaction([&] {
        QSqlQuery q(m_catalogue.Connection());
        if (!RunQuery(q,
                      "INSERT INTO signing_keys (fingerprint, public_key, name, os_user,"
                      " registered_ms) VALUES (?,?,?,?,?) ON CONFLICT (fingerprint) DO NOTHING",
                      {SqlText(key.fingerprint), SqlText(key.publicKey),
                       SqlText(ValidUtf8(key.name)), SqlText(ValidUtf8(key.osUser)),
                       qint64(key.registeredMs)})) {
            return Fail("register the signing key", q.lastError());
        }
        return true;
    });
    if (!done && m_lastError.empty()) {
        m_lastError = m_catalogue.LastError();
    }
    return done;
}

// Empty when the trail is absent, the query fails or no key has this fingerprint.
std::optional<AuditTrail::SigningKey> AuditTrail::FindKey(const std::string& fingerprint)
{
    if (!m_present) {
        return std::nullopt;
    }
    QSqlQuery q(m_catalogue.Connection());
    if (!RunQuery(q,
                  "SELECT fingerprint, public_key, name, os_user, registered_ms FROM signing_keys"
                  " WHERE fingerprint = ?",
                  {SqlText(fingerprint)}) ||
        !q.next()) {
        return std::nullopt;
    }
    return SigningKey{TextOf(q.value(0)), TextOf(q.value(1)), TextOf(q.value(2)),
                      TextOf(q.value(3)), q.value(4).toLongLong()};
}

// The statement text is the key, so storing the same signature twice keeps the first row and its
// time.
bool AuditTrail::StoreSignature(const std::string& statement, const std::string& sha256,
                                const std::string& path)
{
    m_lastError.clear();
    const bool done = m_catalogue.WriteTransaction([&] {
        QSqlQuery q(m_catalogue.Connection());
        if (!RunQuery(q,
                      "INSERT INTO signatures (statement, sha256, path, stored_ms) VALUES"
                      " (?,?,?,?) ON CONFLICT (statement) DO NOTHING",
                      {SqlText(statement), SqlText(sha256), SqlText(ValidUtf8(path)),
                       qint64(NowUtcMs())})) {
            return Fail("keep the signature", q.lastError());
        }
        return true;
    });
    if (!done && m_lastError.empty()) {
        m_lastError = m_catalogue.LastError();
    }
    return done;
}

// Statements for the given content hash, oldest stored first; empty on failure or when none exist.
std::vector<std::string> AuditTrail::Signatures(const std::string& sha256)
{
    std::vector<std::string> out;
    if (!m_present) {
        return out;
    }
    QSqlQuery q(m_catalogue.Connection());
    if (!RunQuery(q, "SELECT statement FROM signatures WHERE sha256 = ? ORDER BY stored_ms",
                  {SqlText(sha256)})) {
        Fail("read the signatures", q.lastError());
        return out;
    }
    while (q.next()) {
        out.push_back(TextOf(q.value(0)));
    }
    return out;
}
