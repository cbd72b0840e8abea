/*
 * Keeps the web viewer's user table in the catalogue database. The setter validates the name,
 * hashes the password with libsodium and upserts the row inside a write transaction. The readers
 * count users, fetch a stored hash and verify a password against it. Because the table is created
 * by the first set, the readers first check that it exists and treat its absence as no users. One
 * process-wide mutex serialises every hash and every verification.
 */
#include "web/WebUsers.h"

#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <mutex>
#include <sodium.h>

namespace {

// Run inside each set's transaction, so the first SetWebPassword makes the table and later calls
// leave it as it is.
constexpr char kCreate[] = "CREATE TABLE IF NOT EXISTS web_users ("
                           " name TEXT PRIMARY KEY,"
                           " password_hash TEXT NOT NULL,"
                           " changed_ms BIGINT NOT NULL)";

bool TableExists(Catalogue& catalogue)
{
    return catalogue.Connection().tables().contains("web_users");
}

// Held around crypto_pwhash_str and crypto_pwhash_str_verify so only one memory-heavy hash runs at
// a time.
std::mutex g_hashing;

} // namespace

bool SetWebPassword(Catalogue& catalogue, const std::string& name, const std::string& password,
                    std::string* error)
{
    // The length is counted in bytes, so a 64-byte UTF-8 name may hold fewer characters.
    if (name.empty() || name.size() > 64 || password.empty()) {
        *error = "a user needs a name (at most 64 bytes) and a password";
        return false;
    }
    for (const char c : name) {
        // Bytes below 0x20 and DEL are refused. Bytes of 0x80 and above pass, so UTF-8 names are
        // accepted.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            *error = "a user's name holds no control characters";
            return false;
        }
    }
    if (sodium_init() < 0) {
        *error = "libsodium cannot start";
        return false;
    }
    // crypto_pwhash_str writes a NUL-terminated text into this fixed buffer, which fromLatin1
    // later reads up to that NUL.
    char hash[crypto_pwhash_STRBYTES];
    {
        const std::lock_guard<std::mutex> lock(g_hashing);
        if (crypto_pwhash_str(hash, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            *error = "not enough memory to hash the password";
            return false;
        }
    }
    std::string failure;
    const bool stored = catalogue.WriteTransaction([&] {
        QSqlQuery q(catalogue.Connection());
        if (!q.exec(kCreate)) {
            failure = q.lastError().text().toStdString();
            return false;
        }
        // An upsert: a new name adds a row, and an existing name has its hash and change time
        // replaced.
        if (!q.prepare("INSERT INTO web_users (name, password_hash, changed_ms) VALUES (?, ?, ?)"
                       " ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash,"
                       " changed_ms = excluded.changed_ms")) {
            failure = q.lastError().text().toStdString();
            return false;
        }
        q.addBindValue(QString::fromStdString(name));
        q.addBindValue(QString::fromLatin1(hash));
        q.addBindValue(static_cast<qint64>(NowUtcMs()));
        if (!q.exec()) {
            failure = q.lastError().text().toStdString();
            return false;
        }
        return true;
    });
    // The hash is wiped after the transaction, whether or not it was stored.
    sodium_memzero(hash, sizeof hash);
    if (!stored) {
        *error = failure.empty() ? catalogue.LastError() : failure;
    }
    return stored;
}

std::optional<int> WebUserCount(Catalogue& catalogue, std::string* error)
{
    if (!TableExists(catalogue)) {
        // No table yet means no one has been added, which counts as zero rather than as an error.
        return 0;
    }
    QSqlQuery q(catalogue.Connection());
    if (!q.exec("SELECT COUNT(*) FROM web_users") || !q.next()) {
        *error = q.lastError().text().toStdString();
        return std::nullopt;
    }
    return q.value(0).toInt();
}

std::string WebPasswordHash(Catalogue& catalogue, const std::string& name)
{
    // Every failure, including a missing table, a bad statement or an unknown user, returns empty,
    // and WebPasswordMatches rejects an empty hash.
    if (!TableExists(catalogue)) {
        return {};
    }
    QSqlQuery q(catalogue.Connection());
    if (!q.prepare("SELECT password_hash FROM web_users WHERE name = ?")) {
        return {};
    }
    q.addBindValue(QString::fromStdString(name));
    if (!q.exec() || !q.next()) {
        return {};
    }
    return q.value(0).toString().toStdString();
}

bool WebPasswordMatches(const std::string& hash, const std::string& password)
{
    // A hash that is empty, or too long to fit with its NUL in crypto_pwhash_STRBYTES, is refused
    // before any verification.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || sodium_init() < 0) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(g_hashing);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
