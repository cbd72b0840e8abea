#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Electronic signatures of record files: each user's Ed25519 key pair, its
// secret half sealed with a passphrase, and the signed statements kept one a
// line in FILE.sig. Pure logic over libsodium; any thread may call these.

enum class SignMeaning
{
    Reviewed,
    Approved,
    Responsible,
    Authored
};
std::string_view SignMeaningName(SignMeaning meaning); // "reviewed", ...
bool SignMeaningFromName(std::string_view name, SignMeaning* meaning);

// The cost of turning a passphrase into the sealing key (Argon2id). The
// program seals with Interactive() (2 passes over 64 MiB) or more; a key
// file records its own cost, so tests may seal with TestOnly().
struct KdfCost
{
    std::uint64_t opsLimit = 0;
    std::size_t memLimit = 0; // bytes
    static KdfCost Interactive();
    static KdfCost TestOnly();
};

// A secret key in memory, wiped when it goes.
class SecretKey
{
public:
    SecretKey() = default;
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    std::array<unsigned char, 64> bytes{};
};

// The user's key as its file keeps it: the public key in clear, the secret
// key sealed (XSalsa20-Poly1305 under an Argon2id key of the passphrase).
struct SealedKey
{
    std::string publicKey; // hex, 32 bytes
    std::string salt;      // hex
    KdfCost cost;
    std::string nonce;  // hex
    std::string sealed; // hex: the 64-byte secret key and its tag
};

// Upper-case hex of the first 16 bytes of the public key's SHA-256.
std::string SigningFingerprint(const std::string& publicKeyHex);

// A new key pair sealed with `passphrase`. False only when the system has
// no memory for the derivation.
bool MakeSealedKey(std::string_view passphrase, const KdfCost& cost, SealedKey* out);
// The secret key, or false with "wrong passphrase" (or why the file's values
// cannot be used) in `error`.
bool UnsealKey(const SealedKey& key, std::string_view passphrase, SecretKey* out,
               std::string* error);

// The key file: $XDG_DATA_HOME/quorvel/signing-key (~/.local/share/...).
std::filesystem::path DefaultKeyFile();
// Writes a new key file, readable and writable by its owner only (0600), in
// a folder made 0700 when missing; never replaces an existing one. False with
// the cause.
bool WriteKeyFile(const std::filesystem::path& path, const SealedKey& key, std::string* error);
// Empty with no error when the file does not exist; empty with the cause
// when it cannot be read or is no key file.
std::optional<SealedKey> ReadKeyFile(const std::filesystem::path& path, std::string* error);

// One signed statement: what one line of FILE.sig holds.
struct SignatureStatement
{
    std::string sha256; // lower-case hex of the signed file's content
    SignMeaning meaning = SignMeaning::Reviewed;
    std::string name;            // the printed name, UTF-8, any characters
    std::int64_t utcSeconds = 0; // when it was signed
    std::int32_t offsetSec = 0;  // the signer's local offset then
    std::string fingerprint;     // of the signing key
    std::string reason;          // optional
    std::string signature;       // base64 of the 64-byte Ed25519 signature
};

// The bytes the signature covers: the statement's canonical JSON without
// "sig", keys always in this order, escaped as the audit trail's text:
//   {"v":1,"sha256":S,"meaning":S,"name":S,"utc":"YYYY-MM-DDTHH:MM:SSZ",
//    "offset_s":N,"key":S,"reason":S}
std::string SignedText(const SignatureStatement& statement);
// The whole line (without its line break): SignedText with ,"sig":S before
// the closing brace.
std::string StatementLine(const SignatureStatement& statement);
// Signs `statement` in place (sets `signature`).
void SignStatement(SignatureStatement& statement, const SecretKey& key);

// Reads one line; false with why for one that is not a whole statement.
bool ParseStatementLine(std::string_view line, SignatureStatement* out, std::string* why);

enum class SignatureState
{
    Valid,
    FileChanged,      // the statement is sound, but for other content
    StatementChanged, // the signature does not cover the statement
    UnknownKey,       // no registered key has its fingerprint
    Malformed         // not a statement at all (truncated, edited, garbage)
};

struct SignatureCheck
{
    int line = 0; // 1-based line of the .sig file
    SignatureState state = SignatureState::Malformed;
    SignatureStatement statement; // as parsed; partial when Malformed
    std::string why;              // for Malformed
};

// Finds a registered public key (hex) by fingerprint.
using KeyLookup = std::function<std::optional<std::string>(const std::string& fingerprint)>;

// Checks every non-empty line of a .sig file's text against the content
// hash of the file it stands beside.
std::vector<SignatureCheck> CheckSignatures(std::string_view sigText, const std::string& fileSha256,
                                            const KeyLookup& lookup);
SignatureCheck CheckStatement(std::string_view line, const std::string& fileSha256,
                              const KeyLookup& lookup);

// Where a record's signatures live: FILE.sig.
std::filesystem::path SignatureFileOf(const std::filesystem::path& record);
// Appends one line to FILE.sig (made when missing). False with the cause.
bool AppendSignatureLine(const std::filesystem::path& sigFile, const std::string& line,
                         std::string* error);

// "2026-12-15 10:42 UTC+01:00": the signing time in the signer's zone.
std::string SignatureTimeText(const SignatureStatement& statement);
// "Approved by Jane Doe, 2026-12-15 10:42 UTC+01:00, key 3F2A…", in the
// current edition, for captions, reports and the command line.
std::string SignatureSummary(const SignatureStatement& statement);
// "3F2A…": the fingerprint's first four digits, for captions.
std::string ShortFingerprint(const std::string& fingerprint);
