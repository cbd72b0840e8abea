/*
 * Signs record files with libsodium Ed25519 keys and checks the signature statements kept in
 * FILE.sig. A key pair is made once, its secret sealed with a key that Argon2id derives from a
 * passphrase, and written to an owner-only key file. UnsealKey reverses that and checks the secret
 * against the stored public key. A statement is one JSON line: SignedText is the signed part, and
 * StatementLine adds the base64 signature. Checking parses each line strictly, finds the public
 * key by fingerprint, rebuilds and verifies the signed text, and only then compares the
 * statement's hash with the file's.
 */
#include "audit/Signing.h"

#include "audit/AuditEntry.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"
#include "model/TimeZoneText.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The index of each name is the SignMeaning value it stands for. SignMeaningName,
// SignMeaningFromName and the table in SignatureSummary all rely on this order.
constexpr std::array<std::string_view, 4> kMeaningNames{"reviewed", "approved", "responsible",
                                                        "authored"};
// The key file's first line must equal this exactly, or ReadKeyFile rejects the file.
constexpr char kKeyFileMagic[] = "quorvel-signing-key 1";

// sodium_init runs once, on the first call, through a function-local static. Later calls return
// the stored result, so a failed init stays failed.
bool Initialised()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string Hex(const unsigned char* data, std::size_t size)
{
    // sodium_bin2hex writes a terminating NUL, so the buffer holds two digits per byte plus one.
    // pop_back then drops the NUL: 16 bytes give 32 digits.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

bool FromHex(const std::string& hex, std::vector<unsigned char>* out, std::size_t expected)
{
    // The buffer has room for every byte the text could decode to, so a wrong size is caught by
    // the length test below rather than by a full buffer.
    out->assign(hex.size() / 2 + 1, 0);
    std::size_t length = 0;
    // Refused unless every character was used as part of a digit pair: length times two must equal
    // the text's size, so an odd count or a stray character fails. When expected is non-zero,
    // exactly that many bytes must come out; 64 digits give 32 bytes.
    if (sodium_hex2bin(out->data(), out->size(), hex.c_str(), hex.size(), nullptr, &length,
                       nullptr) != 0 ||
        length * 2 != hex.size() || (expected != 0 && length != expected)) {
        return false;
    }
    out->resize(length);
    return true;
}

// True only for exactly `digits` hex digits in the one case asked for. Mixed case fails.
bool IsHex(std::string_view text, std::size_t digits, bool upper)
{
    if (text.size() != digits) {
        return false;
    }
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f');
        if (!digit && !letter) {
            return false;
        }
    }
    return true;
}

// Fills crypto_secretbox_KEYBYTES bytes from the passphrase using Argon2id at the given cost.
// False when the derivation fails, which callers report as lack of memory.
bool DeriveSealingKey(std::string_view passphrase, const std::vector<unsigned char>& salt,
                      const KdfCost& cost, unsigned char* key)
{
    return crypto_pwhash(key, crypto_secretbox_KEYBYTES, passphrase.data(), passphrase.size(),
                         salt.data(), cost.opsLimit, cost.memLimit,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Whole-second UTC text, 20 characters for four-digit years, which is the only form ParseUtcText
// accepts.
std::string UtcText(std::int64_t seconds)
{
    return FormatCivilTime(BreakDownUtc(seconds), "%Y-%m-%dT%H:%M:%SZ");
}

bool ParseUtcText(const std::string& text, std::int64_t* seconds)
{
    CivilTime t;
    char zulu = 0;
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second, &zulu) != 7 ||
        zulu != 'Z') {
        return false;
    }
    *seconds = CivilToSeconds(t);
    return UtcText(*seconds) == text; // no 13th month, no 25th hour
}

} // namespace

std::string_view SignMeaningName(SignMeaning meaning)
{
    // at() throws for a value outside the four names.
    return kMeaningNames.at(static_cast<std::size_t>(meaning));
}

// An exact, case-sensitive match. `meaning` is left untouched when nothing matches.
bool SignMeaningFromName(std::string_view name, SignMeaning* meaning)
{
    for (std::size_t i = 0; i < kMeaningNames.size(); ++i) {
        if (kMeaningNames[i] == name) {
            *meaning = static_cast<SignMeaning>(i);
            return true;
        }
    }
    return false;
}

// MakeSealedKey stores this cost in the key file. UnsealKey accepts any cost from the minimum up
// to the sensitive limits.
KdfCost KdfCost::Interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

KdfCost KdfCost::TestOnly()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

SecretKey::~SecretKey()
{
    sodium_memzero(bytes.data(), bytes.size());
}

// Hashes the raw 32-byte public key with SHA-256 and keeps the first 16 bytes as 32 upper-case hex
// digits, the form IsHex requires in statements. Key text that is not 64 hex digits gives an empty
// string.
std::string SigningFingerprint(const std::string& publicKeyHex)
{
    std::vector<unsigned char> key;
    if (!FromHex(publicKeyHex, &key, crypto_sign_PUBLICKEYBYTES)) {
        return {};
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, key.data(), key.size());
    std::string hex = Hex(digest, 16);
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

bool MakeSealedKey(std::string_view passphrase, const KdfCost& cost, SealedKey* out)
{
    if (!Initialised()) {
        return false;
    }
    // Each call makes a fresh key pair, a random Argon2id salt and a random box nonce. The sealed
    // text is the secret's size plus the MAC.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    SecretKey sk;
    crypto_sign_keypair(pk, sk.bytes.data());
    std::vector<unsigned char> salt(crypto_pwhash_SALTBYTES);
    randombytes_buf(salt.data(), salt.size());
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(nonce, sizeof nonce);
    unsigned char sealingKey[crypto_secretbox_KEYBYTES];
    if (!DeriveSealingKey(passphrase, salt, cost, sealingKey)) {
        return false;
    }
    std::vector<unsigned char> sealed(sk.bytes.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(sealed.data(), sk.bytes.data(), sk.bytes.size(), nonce, sealingKey);
    // The derived key is wiped as soon as it has sealed the secret. The secret itself is wiped by
    // SecretKey's destructor.
    sodium_memzero(sealingKey, sizeof sealingKey);
    // Every binary field is returned as hex, the form UnsealKey and the key file expect.
    out->publicKey = Hex(pk, sizeof pk);
    out->salt = Hex(salt.data(), salt.size());
    out->cost = cost;
    out->nonce = Hex(nonce, sizeof nonce);
    out->sealed = Hex(sealed.data(), sealed.size());
    return true;
}

bool UnsealKey(const SealedKey& key, std::string_view passphrase, SecretKey* out,
               std::string* error)
{
    // Each hex field must decode to its exact size, so a cut or padded key file is named damaged
    // before any costly derivation.
    std::vector<unsigned char> salt;
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> sealed;
    std::vector<unsigned char> pk;
    // A key file's cost is read from the file: bounded, so a doctored file
    // cannot make the derivation take the machine's whole memory.
    if (!Initialised() || !FromHex(key.salt, &salt, crypto_pwhash_SALTBYTES) ||
        !FromHex(key.nonce, &nonce, crypto_secretbox_NONCEBYTES) ||
        !FromHex(key.sealed, &sealed, out->bytes.size() + crypto_secretbox_MACBYTES) ||
        !FromHex(key.publicKey, &pk, crypto_sign_PUBLICKEYBYTES) ||
        key.cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN ||
        key.cost.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        key.cost.memLimit < crypto_pwhash_MEMLIMIT_MIN ||
        key.cost.memLimit > crypto_pwhash_MEMLIMIT_SENSITIVE) {
        *error = "the key file is damaged";
        return false;
    }
    unsigned char sealingKey[crypto_secretbox_KEYBYTES];
    if (!DeriveSealingKey(passphrase, salt, key.cost, sealingKey)) {
        *error = "not enough memory to derive the key";
        return false;
    }
    // The box's MAC fails for a wrong passphrase and equally for a changed sealed text or nonce.
    // Both are reported as a wrong passphrase.
    const bool opened = crypto_secretbox_open_easy(out->bytes.data(), sealed.data(), sealed.size(),
                                                   nonce.data(), sealingKey) == 0;
    sodium_memzero(sealingKey, sizeof sealingKey);
    if (!opened) {
        *error = "wrong passphrase";
        return false;
    }
    unsigned char derived[crypto_sign_PUBLICKEYBYTES];
    // An Ed25519 secret key carries its public half. Comparing it with the file's public line
    // means the registered and fingerprinted key is the one that actually signs.
    crypto_sign_ed25519_sk_to_pk(derived, out->bytes.data());
    if (sodium_memcmp(derived, pk.data(), sizeof derived) != 0) {
        *error = "the key file is damaged (its public key is not the secret key's)";
        return false;
    }
    return true;
}

fs::path DefaultKeyFile()
{
    // XDG_DATA_HOME counts only when it is an absolute path. Otherwise the base is
    // HOME/.local/share, with / used when HOME is unset.
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data != nullptr && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr ? home : "/") / ".local" / "share";
    }
    return base / "quorvel" / "signing-key";
}

bool WriteKeyFile(const fs::path& path, const SealedKey& key, std::string* error)
{
    std::error_code ec;
    // The directory is given owner-only permissions only when it is made here; an existing one
    // keeps its mode. Errors here surface at the open below.
    if (!fs::exists(path.parent_path(), ec)) {
        fs::create_directories(path.parent_path(), ec);
        fs::permissions(path.parent_path(), fs::perms::owner_all, ec);
    }
    std::ostringstream text;
    text << kKeyFileMagic << "\npublic " << key.publicKey << "\nsalt " << key.salt << "\nops "
         << key.cost.opsLimit << "\nmem " << key.cost.memLimit << "\nnonce " << key.nonce
         << "\nsealed " << key.sealed << '\n';
    const std::string bytes = text.str();
    // Made with its final mode: the sealed key is never readable by others,
    // not even for a moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the file already exists, so a key file is never replaced.
    if (fd < 0) {
        *error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // A short write or a failed fsync counts as failure. errno is saved before close can change
    // it, and the partial file is removed so a later attempt can create it again.
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!written) {
        *error = path.string() + ": " + std::strerror(saved);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::optional<SealedKey> ReadKeyFile(const fs::path& path, std::string* error)
{
    // A missing file gives no key and an empty error, which SignRecordFile takes as first use. An
    // existing file that cannot be opened or parsed gives an error.
    error->clear();
    std::ifstream in(path);
    if (!in) {
        std::error_code ec;
        if (fs::exists(path, ec)) {
            *error = path.string() + ": cannot be read";
        }
        return std::nullopt;
    }
    std::string magic;
    std::getline(in, magic);
    SealedKey key;
    std::string word;
    // One bit per field, from public as 1 to sealed as 32, so all six together make 63. A repeated
    // field overwrites the earlier value, and the first unknown word or failed read ends the scan.
    int seen = 0;
    while (in >> word) {
        if (word == "public" && in >> key.publicKey) {
            seen |= 1;
        } else if (word == "salt" && in >> key.salt) {
            seen |= 2;
        } else if (word == "ops" && in >> key.cost.opsLimit) {
            seen |= 4;
        } else if (word == "mem" && in >> key.cost.memLimit) {
            seen |= 8;
        } else if (word == "nonce" && in >> key.nonce) {
            seen |= 16;
        } else if (word == "sealed" && in >> key.sealed) {
            seen |= 32;
        } else {
            break;
        }
    }
    if (magic != kKeyFileMagic || seen != 63) {
        *error = path.string() + ": not a signing key file";
        return std::nullopt;
    }
    return key;
}

std::string SignedText(const SignatureStatement& s)
{
    // The fields come in a fixed order, with strings escaped by AuditJsonString and the offset as
    // a bare integer. These exact bytes are signed and are rebuilt by CheckStatement, so changing
    // order or formatting here stops earlier signatures from verifying.
    std::string out = "{\"v\":1,\"sha256\":" + AuditJsonString(s.sha256);
    out += ",\"meaning\":" + AuditJsonString(SignMeaningName(s.meaning));
    out += ",\"name\":" + AuditJsonString(s.name);
    out += ",\"utc\":" + AuditJsonString(UtcText(s.utcSeconds));
    out += ",\"offset_s\":" + std::to_string(s.offsetSec);
    out += ",\"key\":" + AuditJsonString(s.fingerprint);
    out += ",\"reason\":" + AuditJsonString(s.reason);
    out += '}';
    return out;
}

std::string StatementLine(const SignatureStatement& s)
{
    std::string out = SignedText(s);
    // Drops the closing brace so the signature can be added as the last field.
    out.pop_back();
    out += ",\"sig\":" + AuditJsonString(s.signature) + '}';
    return out;
}

void SignStatement(SignatureStatement& s, const SecretKey& key)
{
    // Called for its one-time sodium_init; the result is not used here.
    Initialised();
    const std::string text = SignedText(s);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), key.bytes.data());
    // The encoded length includes a terminating NUL. Cutting at that NUL leaves 88 characters for
    // a 64-byte signature.
    std::string b64(sodium_base64_ENCODED_LEN(sizeof sig, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), sig, sizeof sig, sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    s.signature = b64;
}

bool ParseStatementLine(std::string_view line, SignatureStatement* out, std::string* why)
{
    // Trailing carriage returns and spaces are trimmed, so a line saved with CRLF endings still
    // parses.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *why = "not a signature statement (cut short or damaged)";
        return false;
    }
    const QJsonObject o = doc.object();
    const QStringList expected{"v",        "sha256", "meaning", "name", "utc",
                               "offset_s", "key",    "reason",  "sig"};
    QStringList keys = o.keys();
    keys.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    // Key sets are compared after sorting, so field order does not matter but an extra or missing
    // field does. v must be 1 and offset_s a number.
    if (keys != sortedExpected || o["v"].toInt() != 1 || !o["offset_s"].isDouble()) {
        *why = "not a signature statement of this program (unknown or missing fields)";
        return false;
    }
    for (const char* key : {"sha256", "meaning", "name", "utc", "key", "reason", "sig"}) {
        if (!o[key].isString()) {
            *why = std::string("its field \"") + key + "\" is not a text";
            return false;
        }
    }
    SignatureStatement s;
    s.sha256 = o["sha256"].toString().toStdString();
    s.name = o["name"].toString().toStdString();
    s.fingerprint = o["key"].toString().toStdString();
    s.reason = o["reason"].toString().toStdString();
    s.signature = o["sig"].toString().toStdString();
    // The cast must give back the same value, so 3600.5 is refused. The offset must also lie
    // within one day either side.
    const double offset = o["offset_s"].toDouble();
    s.offsetSec = static_cast<std::int32_t>(offset);
    // Three bytes beyond the 64 a signature has. A slightly longer text still decodes and is
    // refused by the length test; a much longer one is refused by the decoder itself.
    std::vector<unsigned char> sig(crypto_sign_BYTES + 3);
    std::size_t sigLength = 0;
    // The hash must be 64 lower-case hex digits and the fingerprint 32 upper-case ones, the form
    // SigningFingerprint gives.
    if (!IsHex(s.sha256, 64, false) || !IsHex(s.fingerprint, 32, true) ||
        !SignMeaningFromName(o["meaning"].toString().toStdString(), &s.meaning) ||
        !ParseUtcText(o["utc"].toString().toStdString(), &s.utcSeconds) || offset != s.offsetSec ||
        offset < -86400 || offset > 86400 ||
        sodium_base642bin(sig.data(), sig.size(), s.signature.c_str(), s.signature.size(), nullptr,
                          &sigLength, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sigLength != crypto_sign_BYTES) {
        *out = s;
        *why = "a field holds a value no signature has";
        // The parsed fields are handed out even on failure, so a caller can show what the line
        // claimed.
        return false;
    }
    *out = s;
    return true;
}

SignatureCheck CheckStatement(std::string_view line, const std::string& fileSha256,
                              const KeyLookup& lookup)
{
    Initialised();
    SignatureCheck check;
    // States are decided in this order: unreadable line, unknown key, signature not matching the
    // statement. Only a statement that verifies is compared with the file's hash.
    if (!ParseStatementLine(line, &check.statement, &check.why)) {
        check.state = SignatureState::Malformed;
        return check;
    }
    const SignatureStatement& s = check.statement;
    const std::optional<std::string> publicKey = lookup ? lookup(s.fingerprint) : std::nullopt;
    std::vector<unsigned char> pk;
    // The registry row must hold the key its fingerprint names.
    if (!publicKey || !FromHex(*publicKey, &pk, crypto_sign_PUBLICKEYBYTES) ||
        SigningFingerprint(*publicKey) != s.fingerprint) {
        check.state = SignatureState::UnknownKey;
        return check;
    }
    std::vector<unsigned char> sig(crypto_sign_BYTES + 3);
    std::size_t sigLength = 0;
    // The return value can go unchecked because ParseStatementLine already required this text to
    // decode to exactly 64 bytes.
    sodium_base642bin(sig.data(), sig.size(), s.signature.c_str(), s.signature.size(), nullptr,
                      &sigLength, nullptr, sodium_base64_VARIANT_ORIGINAL);
    // The text is rebuilt from the parsed fields rather than cut from the line. Spacing and field
    // order in FILE.sig therefore do not matter, but any changed value does.
    const std::string text = SignedText(s);
    if (crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), pk.data()) != 0) {
        check.state = SignatureState::StatementChanged;
        return check;
    }
    // A correct signature over another hash means the record changed after it was signed.
    check.state = s.sha256 == fileSha256 ? SignatureState::Valid : SignatureState::FileChanged;
    return check;
}

std::vector<SignatureCheck> CheckSignatures(std::string_view sigText, const std::string& fileSha256,
                                            const KeyLookup& lookup)
{
    std::vector<SignatureCheck> out;
    int number = 0;
    while (!sigText.empty()) {
        const std::size_t end = sigText.find('\n');
        const std::string_view line = sigText.substr(0, end);
        // A last line without a break is still checked. A final break adds no empty line, because
        // the loop stops on empty text.
        sigText = end == std::string_view::npos ? std::string_view{} : sigText.substr(end + 1);
        ++number;
        if (line.find_first_not_of(" \r\t") == std::string_view::npos) {
            continue;
        }
        SignatureCheck check = CheckStatement(line, fileSha256, lookup);
        check.line = number;
        out.push_back(std::move(check));
    }
    return out;
}

fs::path SignatureFileOf(const fs::path& record)
{
    // Appends .sig to the whole name, so data.csv gives data.csv.sig rather than replacing the
    // extension.
    fs::path sig = record;
    sig += ".sig";
    return sig;
}

bool AppendSignatureLine(const fs::path& sigFile, const std::string& line, std::string* error)
{
    // O_APPEND puts each write at the end of the file. Mode 0644 applies only when the file is
    // new; an existing file keeps its mode.
    const int fd = ::open(sigFile.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = sigFile.string() + ": " + std::strerror(errno);
        return false;
    }
    // A file whose last line lacks its break (cut short by hand) must not
    // swallow the new statement into the broken one.
    std::string bytes = line + '\n';
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        char last = '\n';
        // For example, a file ending in a closing brace with no break gets a break first, then the
        // statement and its own break.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
            bytes.insert(bytes.begin(), '\n');
        }
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!written) {
        *error = sigFile.string() + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

std::string SignatureTimeText(const SignatureStatement& s)
{
    // The time is shifted by the signer's offset before being broken down, so it shows the
    // signer's local clock, followed by that offset.
    return FormatCivilTime(BreakDownUtc(s.utcSeconds + s.offsetSec), "%Y-%m-%d %H:%M") + ' ' +
           UtcOffsetText(s.offsetSec);
}

std::string ShortFingerprint(const std::string& fingerprint)
{
    return fingerprint.substr(0, 4) + "\u2026";
}

std::string SignatureSummary(const SignatureStatement& s)
{
    // Indexed by SignMeaning in the same order as kMeaningNames. The format receives name, local
    // time and short fingerprint, in that order.
    static constexpr TextId kByMeaning[] = {TextId::SignReviewedBy, TextId::SignApprovedBy,
                                            TextId::SignResponsible, TextId::SignAuthoredBy};
    return FormatPrintf(Text(kByMeaning[static_cast<int>(s.meaning)]).data(), s.name.c_str(),
                        SignatureTimeText(s).c_str(), ShortFingerprint(s.fingerprint).c_str());
}
