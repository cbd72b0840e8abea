/*
 * Connects the signature primitives to one record file and the audit trail. Checking reads
 * FILE.sig, hashes the record as it is now and looks keys up in the trail's registry. Signing runs
 * in this order: load or make the key, unseal it, register it, store the statement, record the
 * entry, and only then append to FILE.sig. So a line reaches FILE.sig only after the catalogue has
 * kept it and the entry was recorded.
 */
#include "audit/RecordSignatures.h"

#include "audit/AuditSink.h"
#include "audit/AuditTrail.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"

#include <fstream>
#include <iterator>

std::vector<SignatureCheck> CheckRecordSignatures(const std::filesystem::path& record,
                                                  AuditTrail* trail)
{
    std::ifstream in(SignatureFileOf(record), std::ios::binary);
    // A missing FILE.sig, or one that cannot be opened, reads as a record with no signatures.
    if (!in) {
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // With no trail, or a fingerprint the registry lacks, the lookup yields nothing and
    // CheckStatement reports the statement's key as unknown.
    const KeyLookup lookup = [trail](const std::string& fp) -> std::optional<std::string> {
        if (trail == nullptr) {
            return std::nullopt;
        }
        const auto key = trail->FindKey(fp);
        return key ? std::optional(key->publicKey) : std::nullopt;
    };
    return CheckSignatures(text, Sha256OfFile(record), lookup);
}

std::vector<std::string> ValidSignatureSummaries(const std::vector<SignatureCheck>& checks)
{
    std::vector<std::string> out;
    for (const SignatureCheck& c : checks) {
        if (c.state == SignatureState::Valid) {
            out.push_back(SignatureSummary(c.statement));
        }
    }
    return out;
}

SignOutcome SignRecordFile(const SignRequest& r, AuditSink& audit)
{
    SignOutcome out;
    // When the trail cannot take an entry, nothing is attempted, not even a failed entry.
    if (!audit.Writable(&out.error) || audit.Trail() == nullptr) {
        return out;
    }
    AuditTrail& trail = *audit.Trail();
    const std::string path = NormalizedPath(r.record);
    const std::string sha256 = Sha256OfFile(r.record);
    // An empty hash means the record could not be read. No entry is written for that case.
    if (sha256.empty()) {
        out.error = path + ": cannot be read";
        return out;
    }
    AuditEntry entry;
    entry.action = AuditAction::Sign;
    entry.file = path;
    entry.sha256 = sha256;
    entry.reason = ValidUtf8(r.reason);
    auto failed = [&](const std::string& why) {
        out.error = why;
        entry.outcome = AuditOutcome::Failed;
        entry.cause = why;
        audit.Record(entry);
        return out;
    };
    std::optional<SealedKey> key = ReadKeyFile(r.keyFile, &out.error);
    // ReadKeyFile leaves the error empty only when no key file exists. Any other miss is recorded
    // as a failure, and only a missing file leads to making a new key.
    if (!key && !out.error.empty()) {
        return failed(out.error);
    }
    if (!key) {
        SealedKey made;
        if (!MakeSealedKey(r.passphrase, r.newKeyCost, &made)) {
            return failed("not enough memory to derive the key");
        }
        if (!WriteKeyFile(r.keyFile, made, &out.error)) {
            return failed(out.error);
        }
        key = made;
        out.madeKey = true;
    }
    const std::string fingerprint = SigningFingerprint(key->publicKey);
    // Meaning and name are inserted ahead of this entry later, so the changes end up reading
    // meaning, name, key.
    entry.changes.push_back({"key", "", fingerprint});
    SecretKey secret;
    std::string error;
    if (!UnsealKey(*key, r.passphrase, &secret, &error)) {
        return failed(error);
    }
    if (!trail.RegisterKey(
            {fingerprint, key->publicKey, ValidUtf8(r.name), trail.Actor().osUser, NowUtcMs()})) {
        out.error = trail.LastError();
        return out;
    }
    SignatureStatement& s = out.statement;
    s.sha256 = sha256;
    s.meaning = r.meaning;
    s.name = ValidUtf8(r.name);
    s.utcSeconds = NowUtcMs() / 1000;
    s.offsetSec = LocalOffsetSeconds(s.utcSeconds);
    s.fingerprint = fingerprint;
    s.reason = entry.reason;
    SignStatement(s, secret);
    const std::string line = StatementLine(s);
    entry.changes.insert(
        entry.changes.begin(),
        {{"meaning", "", std::string(SignMeaningName(r.meaning))}, {"name", "", s.name}});
    // The library first: a statement beside the file that the library never
    // heard of would be a signature without its trail.
    if (!trail.StoreSignature(line, sha256, path) || !audit.Record(entry)) {
        out.error = trail.LastError();
        return out;
    }
    if (!AppendSignatureLine(SignatureFileOf(r.record), line, &out.error)) {
        return failed(out.error);
    }
    out.signedOk = true;
    return out;
}
