/*
 * Tests signed statements end to end. A Signer seals a key at test cost, unseals it to sign a
 * SignatureStatement, and renders the statement as one line with StatementLine. CheckStatement and
 * CheckSignatures then judge lines against a file hash and a fingerprint-to-key lookup, reporting
 * Valid, FileChanged, StatementChanged, UnknownKey or Malformed. Key files are written, read back
 * and refused on a second write, and AppendSignatureLine is checked after a cut-short line. The
 * audit entry's canonical text, its change list and its CSV rows are checked for escaping.
 */
#include "audit/Signing.h"

#include "audit/AuditEntry.h"
#include "audit/AuditRows.h"
#include "tests/common/TestFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One signer's key, sealed at the test-only cost, with a registry that
// knows it.
struct Signer
{
    // Holds the key pair as MakeSealedKey produced it; Sign unseals it on each call, and tests
    // copy or doctor it to probe UnsealKey.
    SealedKey sealed;
    std::string fingerprint;
    // Fingerprint-to-public-key rows that Lookup reads when it is called, so rows added after
    // Lookup() is taken (as in the forged registry below) are still seen.
    std::map<std::string, std::string> registry;

    // A failed MakeSealedKey is recorded as a test failure, but the Signer is still built, with a
    // fingerprint taken from whatever publicKey holds.
    explicit Signer(const std::string& passphrase = "correct horse")
    {
        EXPECT_TRUE(MakeSealedKey(passphrase, KdfCost::TestOnly(), &sealed));
        fingerprint = SigningFingerprint(sealed.publicKey);
        registry[fingerprint] = sealed.publicKey;
    }

    KeyLookup Lookup() const
    {
        // The lambda captures this, so the Signer must outlive every use of the returned
        // KeyLookup; an unknown fingerprint yields nullopt.
        return [this](const std::string& fp) -> std::optional<std::string> {
            const auto it = registry.find(fp);
            return it == registry.end() ? std::nullopt : std::optional(it->second);
        };
    }

    std::string Sign(const std::string& sha256, SignMeaning meaning, const std::string& name,
                     const std::string& reason = {}) const
    {
        SecretKey key;
        std::string error;
        // Always unseals with the constructor's default passphrase, whatever the constructor was
        // given, so only a default-built Signer can sign.
        EXPECT_TRUE(UnsealKey(sealed, "correct horse", &key, &error)) << error;
        // Fixed time 1'797'500'000 with a 3600-second offset, which SignatureTimeText renders as
        // UTC+01:00; the trailing field starts empty, and SignStatement is given the statement
        // before StatementLine renders it.
        SignatureStatement s{sha256, meaning, name, 1'797'500'000, 3600, fingerprint, reason, {}};
        SignStatement(s, key);
        return StatementLine(s);
    }
};

// Hex SHA-256 strings used as the signed file's hash and as a different file's hash.
const std::string kFile = Sha256Hex("the record's bytes");
const std::string kOther = Sha256Hex("another record");

TEST(SigningTest, ReviewThenApprovalBothVerifyWithExactNames)
{
    const Signer jane;
    // A name with a quote, a line break and non-ASCII text must come back byte for byte, so the
    // statement line has to escape it.
    const std::string name = "Jane \"JD\" Doe\nQA — 质量部 ✓";
    const std::string sig = jane.Sign(kFile, SignMeaning::Reviewed, "Rev Iewer") + "\n" +
                            jane.Sign(kFile, SignMeaning::Approved, name, "batch 7, \"final\"") +
                            "\n";
    const std::vector<SignatureCheck> checks = CheckSignatures(sig, kFile, jane.Lookup());
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].state, SignatureState::Valid);
    EXPECT_EQ(checks[0].statement.meaning, SignMeaning::Reviewed);
    EXPECT_EQ(checks[1].state, SignatureState::Valid);
    EXPECT_EQ(checks[1].statement.name, name);
    EXPECT_EQ(checks[1].statement.reason, "batch 7, \"final\"");
    EXPECT_EQ(checks[1].line, 2);
    // Even with a newline in the name, the rendered statement stays on one line, which
    // CheckSignatures relies on when it splits text into lines.
    EXPECT_EQ(jane.Sign(kFile, SignMeaning::Approved, name).find('\n'), std::string::npos);
    EXPECT_EQ(SignatureTimeText(checks[0].statement), "2026-12-17 10:33 UTC+01:00");
}

TEST(SigningTest, ChangedFileMovedSignatureAndEditedStatementAreInvalid)
{
    const Signer jane;
    const std::string line = jane.Sign(kFile, SignMeaning::Approved, "Jane Doe");
    // An untouched statement checked against another hash: the signature holds, but it names a
    // different file.
    EXPECT_EQ(CheckStatement(line, kOther, jane.Lookup()).state, SignatureState::FileChanged);

    std::string renamed = line;
    // 8 is the length of "Jane Doe"; the edited name no longer matches the signature.
    renamed.replace(renamed.find("Jane Doe"), 8, "John Doe");
    EXPECT_EQ(CheckStatement(renamed, kFile, jane.Lookup()).state,
              SignatureState::StatementChanged);
    // A statement pointed at another file's hash is no signature of it.
    std::string moved = line;
    moved.replace(moved.find(kFile), kFile.size(), kOther);
    // The statement's hash and the checked hash are both kOther, so only the signature over the
    // original text can tell; the result is StatementChanged, not FileChanged.
    EXPECT_EQ(CheckStatement(moved, kOther, jane.Lookup()).state, SignatureState::StatementChanged);
    std::string promoted = jane.Sign(kFile, SignMeaning::Reviewed, "Jane Doe");
    // The meaning appears in the line as a lowercase word; raising reviewed to approved must break
    // the signature.
    promoted.replace(promoted.find("reviewed"), 8, "approved");
    EXPECT_EQ(CheckStatement(promoted, kFile, jane.Lookup()).state,
              SignatureState::StatementChanged);
}

TEST(SigningTest, AKeyTheRegistryDoesNotHoldIsNeverTrusted)
{
    const Signer jane;
    const Signer mallory;
    const std::string line = mallory.Sign(kFile, SignMeaning::Approved, "Jane Doe");
    // Mallory's fingerprint is absent from Jane's registry.
    EXPECT_EQ(CheckStatement(line, kFile, jane.Lookup()).state, SignatureState::UnknownKey);
    // A registry row whose key is not the one its fingerprint names.
    Signer forged;
    // forged also holds its own key; the added row maps Mallory's fingerprint to Jane's public
    // key, and the check still reports UnknownKey, so a looked-up key that does not match the
    // fingerprint is not used.
    forged.registry[mallory.fingerprint] = jane.sealed.publicKey;
    EXPECT_EQ(CheckStatement(line, kFile, forged.Lookup()).state, SignatureState::UnknownKey);
}

TEST(SigningTest, MalformedLinesAreReportedNotTrusted)
{
    const Signer jane;
    const std::string line = jane.Sign(kFile, SignMeaning::Approved, "Jane Doe");
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = line;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each text is a near miss of a valid line: cut 20 characters short, not JSON, JSON with no
    // members, a meaning outside the known set, a hash one hex digit short, the first T replaced,
    // an unexpected member, and four extra signature characters.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"truncated", line.substr(0, line.size() - 20)},
        {"garbage", "not a signature at all"},
        {"empty object", "{}"},
        {"unknown meaning", replaced("approved", "rubber-stamped")},
        {"short hash", replaced(kFile, kFile.substr(1))},
        {"bad time", replaced("T", "X")},
        {"extra field", replaced("{\"v\":1,", "{\"v\":1,\"extra\":1,")},
        {"short signature", replaced("\"sig\":\"", "\"sig\":\"AAAA")},
    };
    for (const auto& [what, text] : cases) {
        const SignatureCheck check = CheckStatement(text, kFile, jane.Lookup());
        EXPECT_EQ(check.state, SignatureState::Malformed) << what;
        // Each rejection must also carry a reason in why.
        EXPECT_FALSE(check.why.empty()) << what;
    }
    // One bad line does not hide the good one after it.
    const auto checks =
        CheckSignatures(line.substr(0, 40) + "\n" + line + "\n", kFile, jane.Lookup());
    // The first 40 characters of a statement come before the whole statement; the cut line is
    // Malformed, yet the next line is still checked and is Valid.
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].state, SignatureState::Malformed);
    EXPECT_EQ(checks[1].state, SignatureState::Valid);
}

TEST(SigningTest, WrongPassphraseUnsealsNothing)
{
    const Signer jane;
    SecretKey key;
    std::string error;
    // Only the case of the first letter differs, and the error text is exactly "wrong passphrase".
    EXPECT_FALSE(UnsealKey(jane.sealed, "Correct horse", &key, &error));
    EXPECT_EQ(error, "wrong passphrase");
    SealedKey doctored = jane.sealed;
    // Raising the stored memory cost to 2^40 bytes must also make UnsealKey fail; the error text
    // is not pinned here.
    doctored.cost.memLimit = std::size_t(1) << 40;
    EXPECT_FALSE(UnsealKey(doctored, "correct horse", &key, &error));
}

class KeyFileTest : public TestFolderFixture
{
protected:
    KeyFileTest() : TestFolderFixture("quorvel-keyfile-") {}
};

TEST_F(KeyFileTest, KeyFileIsPrivateRoundTripsAndIsNeverReplaced)
{
    const Signer jane;
    // The parent folder new does not exist yet, so WriteKeyFile has to create it.
    const fs::path file = m_dir / "new" / "signing-key";
    std::string error;
    ASSERT_TRUE(WriteKeyFile(file, jane.sealed, &error)) << error;
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only owner read and write are left in the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::optional<SealedKey> back = ReadKeyFile(file, &error);
    ASSERT_TRUE(back) << error;
    SecretKey key;
    EXPECT_TRUE(UnsealKey(*back, "correct horse", &key, &error)) << error;

    const Signer other;
    // A second write to an existing key file fails, and the first key stays, as the read-back
    // public key shows.
    EXPECT_FALSE(WriteKeyFile(file, other.sealed, &error));
    EXPECT_EQ(ReadKeyFile(file, &error)->publicKey, jane.sealed.publicKey);

    // A missing file gives nullopt with no error, which sets "no key yet" apart from an unreadable
    // key; a file of junk gives nullopt with a message.
    EXPECT_FALSE(ReadKeyFile(m_dir / "absent", &error));
    EXPECT_TRUE(error.empty());
    std::ofstream(m_dir / "junk") << "hello\n";
    EXPECT_FALSE(ReadKeyFile(m_dir / "junk", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(KeyFileTest, ANewStatementStartsOnItsOwnLineAfterACutShortOne)
{
    const Signer jane;
    const fs::path sig = m_dir / "run.LQRec.sig";
    // A statement cut off without its newline; the appended statement must start on a fresh line
    // so that the two are checked apart.
    std::ofstream(sig) << "{\"v\":1,\"sha2";
    std::string error;
    ASSERT_TRUE(AppendSignatureLine(sig, jane.Sign(kFile, SignMeaning::Authored, "J"), &error));
    std::ifstream in(sig);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto checks = CheckSignatures(text, kFile, jane.Lookup());
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].state, SignatureState::Malformed);
    EXPECT_EQ(checks[1].state, SignatureState::Valid);
}

TEST(AuditEntryTest, CanonicalTextIsUnambiguous)
{
    AuditEntry a;
    // The reason imitates a field boundary; without escaping, a's text could equal b's, which has
    // a real cause field.
    a.reason = "x\",\"cause\":\"y";
    AuditEntry b;
    b.reason = "x";
    b.cause = "y";
    const std::string changes = AuditChangesJson({});
    EXPECT_NE(AuditCanonicalText(a, changes), AuditCanonicalText(b, changes));
    EXPECT_EQ(AuditCanonicalText(a, changes).find('\n'), std::string::npos);

    // Members holding a quote and bracket, a bare newline and non-ASCII text, plus an all-empty
    // change, must all round-trip.
    const std::vector<AuditChange> tricky{{"a\"]", "\n", "\u00e9"}, {"", "", ""}};
    std::vector<AuditChange> back;
    ASSERT_TRUE(ParseAuditChangesJson(AuditChangesJson(tricky), &back));
    EXPECT_EQ(back, tricky);
    // A change needs three strings; an inner array of two is refused.
    EXPECT_FALSE(ParseAuditChangesJson("[[\"only two\",\"\"]]", &back));
    // An invalid byte is replaced by a three-byte replacement sequence, and the valid prefix
    // stays.
    EXPECT_EQ(ValidUtf8(std::string("ok\xff", 3)), "ok\xef\xbf\xbd");
}

} // namespace

namespace {

TEST(AuditRowsTest, CsvKeepsQuotesLineBreaksAndUnicode)
{
    AuditEntry e;
    e.seq = 3;
    // A quote, a comma, a bare line break and non-ASCII text in one field.
    e.reason = "said \"no\",\nthen 好";
    const std::string csv = AuditCsv({e});
    // The field is quoted, its quotes are doubled, and the line break stays inside the quotes.
    EXPECT_NE(csv.find("\"said \"\"no\"\",\nthen 好\""), std::string::npos) << csv;
    // The first CRLF is the one before the entry's quoted sequence number 3, so the heading is a
    // single line; the bare \n inside the reason is not a CRLF.
    EXPECT_EQ(csv.find("\r\n"), csv.find("\r\n\"3\"")) << "one heading line, then the entry";
}

} // namespace
