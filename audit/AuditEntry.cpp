/*
 * Turns audit entries into the exact bytes the trail hashes and stores. Actions and outcomes map
 * to fixed names by position in two tables, texts are escaped by AuditJsonString, changes become a
 * JSON array of triples, and AuditCanonicalText joins every field in a fixed key order.
 * AuditChainHash hashes the previous hash, a line feed and that text, so each hash depends on
 * every entry before it.
 */
#include "audit/AuditEntry.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <array>
#include <sodium.h>

namespace {

// Indexed by the AuditAction value, so the order here must follow the enum's order; these are the
// stored names, so an existing one can never be renamed.
constexpr std::array<std::string_view, 13> kActionNames{
    "connect",
    "read-parameters",
    "set-parameters",
    "set-time",
    "stop",
    "download",
    "open-record",
    "export",
    "report",
    "sign",
    "library-add",
    "library-remove",
    "catalogue-setting",
};
constexpr std::array<std::string_view, 3> kOutcomeNames{"done", "failed", "cancelled"};

// Only the first key of an object passes first = true, which leaves out the leading comma;
// AppendText has no such flag because a text key is never first.
void AppendNumber(std::string& out, std::string_view key, std::int64_t value, bool first = false)
{
    if (!first) {
        out += ',';
    }
    out += '"';
    out += key;
    out += "\":";
    out += std::to_string(value);
}

void AppendText(std::string& out, std::string_view key, std::string_view value)
{
    out += ",\"";
    out += key;
    out += "\":";
    out += AuditJsonString(value);
}

} // namespace

std::string_view AuditActionName(AuditAction action)
{
    return kActionNames.at(static_cast<std::size_t>(action));
}

// A linear search over the names; *action is written only on a match, so on false it keeps
// whatever the caller put there.
bool AuditActionFromName(std::string_view name, AuditAction* action)
{
    for (std::size_t i = 0; i < kActionNames.size(); ++i) {
        if (kActionNames[i] == name) {
            *action = static_cast<AuditAction>(i);
            return true;
        }
    }
    return false;
}

std::string_view AuditOutcomeName(AuditOutcome outcome)
{
    return kOutcomeNames.at(static_cast<std::size_t>(outcome));
}

bool AuditOutcomeFromName(std::string_view name, AuditOutcome* outcome)
{
    for (std::size_t i = 0; i < kOutcomeNames.size(); ++i) {
        if (kOutcomeNames[i] == name) {
            *outcome = static_cast<AuditOutcome>(i);
            return true;
        }
    }
    return false;
}

const std::string& AuditGenesisHash()
{
    static const std::string zeros(64, '0');
    return zeros;
}

std::string AuditJsonString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// QString::fromUtf8 puts U+FFFD in place of each malformed sequence, so encoding back gives valid
// UTF-8.
std::string ValidUtf8(std::string_view text)
{
    QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // PostgreSQL keeps no NUL in a text, so it would come back different.
    decoded.replace(QChar(0), QChar(0xFFFD));
    return decoded.toUtf8().toStdString();
}

// sodium_bin2hex writes lower-case hex and a terminating NUL, hence 65 bytes for a 32-byte digest.
std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// A comma goes before every triple but the first, found by the buffer holding more than the
// opening bracket; no changes gives "[]".
std::string AuditChangesJson(const std::vector<AuditChange>& changes)
{
    std::string out = "[";
    for (const AuditChange& c : changes) {
        if (out.size() > 1) {
            out += ',';
        }
        out += '[' + AuditJsonString(c.field) + ',' + AuditJsonString(c.oldValue) + ',' +
               AuditJsonString(c.newValue) + ']';
    }
    out += ']';
    return out;
}

// *changes is replaced only when every element is an array of exactly three strings; on any
// failure it is left untouched.
bool ParseAuditChangesJson(std::string_view json, std::vector<AuditChange>* changes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return false;
    }
    std::vector<AuditChange> out;
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray triple = item.toArray();
        if (!item.isArray() || triple.size() != 3 || !triple[0].isString() ||
            !triple[1].isString() || !triple[2].isString()) {
            return false;
        }
        out.push_back({triple[0].toString().toStdString(), triple[1].toString().toStdString(),
                       triple[2].toString().toStdString()});
    }
    *changes = std::move(out);
    return true;
}

// prevHash, hash and the changes vector are not read here: the changes enter only as changesJson,
// copied in unescaped because it already is JSON.
std::string AuditCanonicalText(const AuditEntry& e, std::string_view changesJson)
{
    std::string out = "{";
    AppendNumber(out, "seq", e.seq, true);
    AppendNumber(out, "utc_ms", e.utcMs);
    AppendNumber(out, "offset_s", e.offsetSec);
    AppendText(out, "os_user", e.actor.osUser);
    AppendText(out, "host", e.actor.host);
    AppendText(out, "db_role", e.actor.dbRole);
    AppendText(out, "program", e.actor.program);
    AppendText(out, "version", e.actor.version);
    AppendText(out, "edition", e.actor.edition);
    AppendText(out, "action", AuditActionName(e.action));
    AppendText(out, "outcome", AuditOutcomeName(e.outcome));
    AppendText(out, "model", e.model);
    AppendText(out, "serial", e.serial);
    AppendText(out, "file", e.file);
    AppendText(out, "sha256", e.sha256);
    AppendNumber(out, "samples", e.samples);
    out += ",\"changes\":";
    out += changesJson;
    AppendText(out, "reason", e.reason);
    AppendText(out, "cause", e.cause);
    out += '}';
    return out;
}

std::string AuditChainHash(std::string_view prevHash, std::string_view canonical)
{
    std::string text;
    text.reserve(prevHash.size() + 1 + canonical.size());
    text += prevHash;
    text += '\n';
    text += canonical;
    return Sha256Hex(text);
}
