// Record bytes kept in the catalogue, on the engine this program links.
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueHook.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/RecordScan.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode into a QByteArray, so kept bytes can be compared with what
// is on disk byte for byte.
QByteArray FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    const std::string bytes = out.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsPostgres()
{
    // Decides what the catalogue's default for keeping record bytes should be: the first test
    // expects it on for PostgreSQL and off for the other engine.
    return std::string(EngineName()) == "PostgreSQL";
}

class CatalogueBytesTest : public TestFolderFixture
{
protected:
    // The prefix names the temporary folder that TestFolderFixture creates for m_dir.
    CatalogueBytesTest() : TestFolderFixture("quorvel-catalogue-bytes-") {}

    void SetUp() override
    {
        TestFolderFixture::SetUp();
        // Each test gets its own empty catalogue, named after the running test, so no rows or
        // settings carry over from one test to the next.
        m_setting =
            FreshCatalogueSetting(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_catalogue = Open();
        ASSERT_NE(m_catalogue, nullptr);
    }
    void TearDown() override
    {
        // The catalogue is closed before the base TearDown runs, so its connection is released
        // before the test folder goes.
        m_catalogue.reset();
        TestFolderFixture::TearDown();
    }
    std::unique_ptr<Catalogue> Open()
    {
        std::string error;
        // Returns null on failure; the EXPECT then reports the engine and the error text, but does
        // not stop the test, so callers check the pointer themselves.
        std::unique_ptr<Catalogue> catalogue = Catalogue::Open(m_setting, &error);
        EXPECT_NE(catalogue, nullptr) << EngineName() << ": " << error;
        return catalogue;
    }
    // Runs `sql` on a connection of its own, as someone at the database would.
    void RawExec(const QString& sql, const QVariantList& values = {})
    {
        {
            // The inner block ends the QSqlQuery and the QSqlDatabase handle before removeDatabase
            // is called; Qt warns that the connection is still in use if any handle outlives it.
            QSqlDatabase db = RawConnection(m_setting, "raw");
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            // Values are bound in order to the positional `?` placeholders of `sql`.
            for (const QVariant& v : values) {
                q.addBindValue(v);
            }
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("raw");
    }
    int KeptRows()
    {
        // Stays -1 when the query fails, so a broken count cannot pass for an empty table.
        int rows = -1;
        {
            QSqlDatabase db = RawConnection(m_setting, "count");
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM record_bytes") && q.next()) {
                rows = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("count");
        return rows;
    }

    std::string m_setting;
    std::unique_ptr<Catalogue> m_catalogue;
};

TEST_F(CatalogueBytesTest, EachContentIsKeptOnceAndHandedOutOnlyWhenItMatchesItsHash)
{
    // Checked before anything is changed, so it sees the default of a new catalogue.
    EXPECT_EQ(m_catalogue->KeepsRecordBytes(), IsPostgres()) << "the engine's default";
    ASSERT_TRUE(m_catalogue->SetKeepsRecordBytes(true)) << m_catalogue->LastError();
    const fs::path a = WriteRecord(m_dir / "a.LQRec", {.seed = 1});
    // Same seed as `a`, so the same content under another path; `big` is a larger record of
    // another model.
    const fs::path twin = WriteRecord(m_dir / "sub" / "twin.LQRec", {.seed = 1});
    const fs::path big =
        WriteRecord(m_dir / "big.LQRec", {.model = DeviceLQ4720, .samples = 12700});
    m_catalogue->AddFolders({m_dir});
    ASSERT_TRUE(m_catalogue->LastError().empty()) << m_catalogue->LastError();
    // `a` and `twin` share one content and `big` has another, so the table holds one row per
    // distinct content, not per file.
    EXPECT_EQ(KeptRows(), 2) << "two files of one content keep it once";

    for (const fs::path& file : {a, big}) {
        // Bytes are looked up by the SHA-256 of the file's content; both the small record and the
        // large one must come back exactly as written.
        const std::optional<QByteArray> kept = m_catalogue->RecordBytes(Sha256OfFile(file));
        ASSERT_TRUE(kept) << file << m_catalogue->LastError();
        EXPECT_EQ(*kept, FileBytes(file));
    }
    // A hash with no kept row gives no bytes, and LastError stays empty: absence is not reported
    // as a failure.
    EXPECT_FALSE(m_catalogue->RecordBytes(std::string(64, '0')));
    EXPECT_EQ(m_catalogue->LastError(), "") << "not held is no failure";

    // A row changed behind the program's back is refused with that cause.
    const std::string sha = Sha256OfFile(a);
    QByteArray altered = FileBytes(a);
    // Flipping one bit at offset 120 changes the content but not its length, so only the hash
    // check can catch it; this needs the record to be at least 121 bytes long.
    altered[120] = static_cast<char>(altered[120] ^ 1);
    RawExec("UPDATE record_bytes SET bytes = ? WHERE sha256 = ?",
            {altered, QString::fromStdString(sha)});
    // The stored hash no longer matches the stored bytes, so RecordBytes refuses them rather than
    // hand out the altered content.
    EXPECT_FALSE(m_catalogue->RecordBytes(sha));
    EXPECT_NE(m_catalogue->LastError().find("do not match their hash"), std::string::npos)
        << m_catalogue->LastError();
    // The second change cuts the row to its first 200 bytes, and a truncated row is refused as
    // well.
    RawExec("UPDATE record_bytes SET bytes = ? WHERE sha256 = ?",
            {altered.left(200), QString::fromStdString(sha)});
    EXPECT_FALSE(m_catalogue->RecordBytes(sha)) << "cut short";
}

// Whatever indexes a changed file (a refresh, the program's own save, a
// rebuild), the content first catalogued at its path stays retrievable.
TEST_F(CatalogueBytesTest, AChangedFileKeepsItsFirstBytes)
{
    // Keeping is switched on before the first index, so the first content of run.LQRec is kept.
    ASSERT_TRUE(m_catalogue->SetKeepsRecordBytes(true));
    const fs::path run = WriteRecord(m_dir / "run.LQRec", {.seed = 1});
    const QByteArray original = FileBytes(run);
    const std::string first = Sha256OfFile(run);
    m_catalogue->AddFolders({m_dir});

    // Each rewrite uses a new seed, so the three contents and hashes differ; each one is
    // catalogued by a different pass.
    WriteRecord(run, {.seed = 2});
    m_catalogue->Refresh();
    const std::string second = Sha256OfFile(run);
    WriteRecord(run, {.seed = 3});
    ASSERT_TRUE(m_catalogue->IndexFile(run, Catalogue::Origin::Saved));
    const std::string third = Sha256OfFile(run);
    ASSERT_FALSE(m_catalogue->Rebuild().failed) << m_catalogue->LastError();

    // The first content comes back unchanged, even after three later passes over the same path.
    EXPECT_EQ(m_catalogue->RecordBytes(first), original);
    EXPECT_TRUE(m_catalogue->RecordBytes(second));
    EXPECT_EQ(m_catalogue->RecordBytes(third), FileBytes(run));
    // One path is one named file, however many contents it has had.
    const std::vector<Catalogue::NamedFile> named = m_catalogue->FilesNamed("run.LQRec");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named.front().sha256, third);
    // Refresh left the baseline alone, but indexing with Origin::Saved replaced it, so both the
    // current and the first hash are the third.
    EXPECT_EQ(named.front().firstSha256, third) << "the program's save set the baseline anew";
}

// Off, nothing is kept; turned on (by another program, in the catalogue
// itself), every way of indexing fills in what it lacks.
TEST_F(CatalogueBytesTest, TheSettingIsTheCataloguesAndEveryPassFollowsIt)
{
    // Off from the start: the folder pass and the saved-file hook below must keep nothing.
    ASSERT_TRUE(m_catalogue->SetKeepsRecordBytes(false));
    const fs::path found = WriteRecord(m_dir / "lab" / "found.LQRec", {.seed = 1});
    const fs::path rebuilt = WriteRecord(m_dir / "rebuilt" / "r.LQRec", {.seed = 2});
    const fs::path saved = WriteRecord(m_dir / "saved.LQRec", {.seed = 3});
    // Only lab and rebuilt are added; saved.LQRec is catalogued on its own through
    // CatalogueRecordFile with Origin::Saved.
    m_catalogue->AddFolders({m_dir / "lab", m_dir / "rebuilt"});
    ASSERT_TRUE(CatalogueRecordFile(saved, Catalogue::Origin::Saved, m_setting).indexed);
    EXPECT_EQ(KeptRows(), 0);

    {
        // A second Catalogue on the same setting turns keeping on; the block closes it again
        // before m_catalogue is used.
        const auto other = Open();
        ASSERT_TRUE(other->SetKeepsRecordBytes(true));
    }
    // m_catalogue still holds the old value, because it reads the setting again only at the start
    // of a pass.
    EXPECT_FALSE(m_catalogue->KeepsRecordBytes()) << "read again by the next pass, not before";
    const IndexReport refresh = m_catalogue->AddFolders({m_dir / "lab"});
    EXPECT_TRUE(m_catalogue->KeepsRecordBytes());
    // found.LQRec is unchanged since the last pass, yet it counts as read, because its bytes are
    // not kept yet.
    EXPECT_EQ(refresh.read, 1) << "the unchanged file is read once more for its bytes";
    EXPECT_TRUE(m_catalogue->RecordBytes(Sha256OfFile(found)));
    // Once its bytes are kept, a further pass counts the file as unchanged and does not read it.
    EXPECT_EQ(m_catalogue->AddFolders({m_dir / "lab"}).unchanged, 1) << "and then left alone";

    // Cataloguing the saved file again now keeps its bytes as well.
    ASSERT_TRUE(CatalogueRecordFile(saved, Catalogue::Origin::Saved, m_setting).indexed);
    EXPECT_TRUE(m_catalogue->RecordBytes(Sha256OfFile(saved))) << "the download's hook";
    // found and saved are kept; rebuilt.LQRec is not, because no pass has gone over its folder
    // since keeping was turned on.
    EXPECT_EQ(KeptRows(), 2);
    // A rebuild reads every file, so it also fills in the bytes for rebuilt.LQRec, which makes
    // three rows.
    ASSERT_FALSE(m_catalogue->Rebuild().failed);
    EXPECT_TRUE(m_catalogue->RecordBytes(Sha256OfFile(rebuilt)));
    EXPECT_EQ(KeptRows(), 3);
}

// A catalogue of the step before, with rows, gains the table and keeps its rows.
TEST_F(CatalogueBytesTest, AStepThreeCatalogueIsUpgraded)
{
    // The fixture's catalogue is dropped, and a catalogue with a setting of its own is built by
    // hand in the older layout.
    m_catalogue.reset();
    m_setting = FreshCatalogueSetting("StepThreeCatalogue");
    const fs::path run = WriteRecord(m_dir / "run.LQRec", {.seed = 5});
    const std::string sha = Sha256OfFile(run);
    {
        QSqlDatabase db = RawConnection(m_setting, "legacy");
        QSqlQuery q(db);
        // Starts from the version 1 schema and applies the upgrades from versions 1 and 2, which
        // leaves a catalogue at version 3, without the record_bytes table.
        std::vector<std::string> statements = CatalogueSchemaV1();
        for (int version = 1; version < 3; ++version) {
            for (const std::string& sql : CatalogueUpgradeFrom(version)) {
                statements.push_back(sql);
            }
        }
        // The path and the hash are joined into the SQL text, so this row depends on the path
        // holding no quote character.
        statements.push_back("INSERT INTO files VALUES ('" + run.string() + "', '" + sha +
                             "', 1, 0, 0, '" + sha + "', 1)");
        for (const std::string& sql : statements) {
            ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("legacy");

    // Opening the catalogue upgrades it to the current schema in place.
    m_catalogue = Open();
    ASSERT_NE(m_catalogue, nullptr);
    EXPECT_EQ(m_catalogue->SchemaVersion(), kCatalogueSchemaVersion);
    // The hand-made row survives, and its first-indexed time of 1 is kept.
    EXPECT_EQ(m_catalogue->Verify(run).firstIndexed, 1) << "the old rows stay";
    // The upgrade adds the table but keeps no bytes by itself; lacking them is not an error.
    EXPECT_FALSE(m_catalogue->RecordBytes(sha));
    EXPECT_EQ(m_catalogue->LastError(), "");
    ASSERT_TRUE(m_catalogue->SetKeepsRecordBytes(true));
    // With keeping on, a plain Refresh reads the file again for its bytes, even though its content
    // has not changed.
    m_catalogue->Refresh();
    EXPECT_EQ(m_catalogue->RecordBytes(sha), FileBytes(run));
}

// The command line writes a kept record out, refusing what it cannot vouch for.
TEST_F(CatalogueBytesTest, LibraryGetWritesTheRecordOrSaysWhyNot)
{
    const std::string catalogue = "--catalogue=" + m_setting;
    // Keeping is turned on through the command line before anything is added, so every content the
    // adds find is kept.
    ASSERT_EQ(RunCli({"library", "keep-bytes", "on", catalogue}).exitCode, 0);
    const fs::path a = WriteRecord(m_dir / "lab" / "a.LQRec", {.seed = 1});
    WriteRecord(m_dir / "lab" / "b.LQRec", {.seed = 2});
    // Two files named a.LQRec with different contents make that bare name ambiguous for `get`.
    WriteRecord(m_dir / "other" / "a.LQRec", {.seed = 3}); // same name, other content
    const fs::path lone = WriteRecord(m_dir / "lab" / "lone.LQRec", {.seed = 4});
    ASSERT_EQ(
        RunCli({"library", "add", (m_dir / "lab").string(), (m_dir / "other").string(), catalogue})
            .exitCode,
        0);
    const std::string sha = Sha256OfFile(a);
    const QByteArray original = FileBytes(lone);
    // The name lone.LQRec must still give back `original`, the content that was first catalogued,
    // not what is on disk now.
    WriteRecord(lone, {.seed = 40}); // changed on disk: the name gives the first content back
    // Re-adding lab catalogues the new content of lone.LQRec.
    ASSERT_EQ(RunCli({"library", "add", (m_dir / "lab").string(), catalogue}).exitCode, 0);

    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
        QByteArray written; // empty: nothing written
    };
    const std::string out = (m_dir / "out.LQRec").string();
    // In order, `get` takes an eight-digit hash prefix, a full hash in upper case, a bare file
    // name and a full path, all written with exit code 0. It refuses to overwrite without --force
    // (exit 1), an ambiguous name (exit 2), an unknown name or hash (exit 5) and an output folder
    // that does not exist (exit 1). The prefix case without --force succeeds the first time
    // because `out` is removed before each case.
    const Case cases[] = {
        {{"get", sha.substr(0, 8), "-o", out}, 0, "SHA-256 " + sha, FileBytes(a)},
        {{"get", QString::fromStdString(sha).toUpper().toStdString(), "-o", out, "--force"},
         0,
         "written from the record library",
         FileBytes(a)},
        {{"get", "lone.LQRec", "-o", out, "--force"}, 0, "", original},
        {{"get", a.string(), "-o", out, "--force"}, 0, "", FileBytes(a)},
        {{"get", sha.substr(0, 8), "-o", out}, 1, "add --force", {}},
        {{"get", "a.LQRec", "-o", out, "--force"}, 2, "hold different records", {}},
        {{"get", "nothing.LQRec", "-o", out, "--force"}, 5, "no record of the library", {}},
        {{"get", "0000000000", "-o", out, "--force"}, 5, "no record of the library", {}},
        {{"get", sha.substr(0, 8), "-o", (m_dir / "none" / "x.LQRec").string()},
         1,
         "cannot be written",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // Each case starts with no output file, so only what this case writes can be found there.
        fs::remove(out);
        if (c.says == "add --force") {
            // Only the refusal case puts a file in the way; afterwards it must still hold "keep
            // me".
            WriteBytes(out, "keep me");
        }
        std::vector<std::string> args{"library"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(catalogue);
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // An empty `says` is found in any output, so those cases check only the exit code and the
        // bytes written.
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        if (!c.written.isEmpty()) {
            EXPECT_EQ(FileBytes(out), c.written);
        } else if (c.says == "add --force") {
            EXPECT_EQ(FileBytes(out), QByteArray("keep me"));
        }
    }

    // A second content whose hash shares the first eight digits (a row
    // renamed by hand, so its bytes no longer match it either).
    const std::string twin = sha.substr(0, 8) + std::string(56, 'f');
    // Renaming b's row to a hash that starts with a's first eight digits makes that prefix match
    // two rows, and b's bytes no longer match their new hash.
    RawExec("UPDATE record_bytes SET sha256 = ? WHERE sha256 = ?",
            {QString::fromStdString(twin),
             QString::fromStdString(Sha256OfFile(m_dir / "lab" / "b.LQRec"))});
    const CliResult both = RunCli({"library", "get", sha.substr(0, 8), "-o", out, catalogue});
    // Exit code 2 tells an ambiguous prefix from a prefix that matches nothing, which gives 5.
    EXPECT_EQ(both.exitCode, 2) << both.err;
    EXPECT_NE(both.err.find("more than one record starts with"), std::string::npos) << both.err;
    // ...and a row whose bytes do not match its hash is never written out.
    const CliResult damaged = RunCli({"library", "get", twin, "-o", out, catalogue});
    EXPECT_EQ(damaged.exitCode, 1) << damaged.err;
    EXPECT_NE(damaged.err.find("do not match their hash"), std::string::npos) << damaged.err;
    // The damaged row is refused before anything is written, so `out`, which was left absent by
    // the last write attempt, is still absent.
    EXPECT_FALSE(fs::exists(out));

    // Each record written out, and the one refused as damaged, is in the trail.
    const CliResult trail = RunCli({"audit", "list", "--action", "export", "--json", catalogue});
    ASSERT_EQ(trail.exitCode, 0) << trail.err;
    std::size_t done = 0;
    // Counts the non-overlapping occurrences of the done outcome; `++at` moves past each match
    // before the next search.
    for (std::size_t at = 0; (at = trail.out.find("\"outcome\":\"done\"", at)) != std::string::npos;
         ++at) {
        ++done;
    }
    // Exactly the four successful `get` cases in the table are recorded as done exports; the
    // refusals are not.
    EXPECT_EQ(done, 4u) << trail.out;
    // The refusal of the damaged row is recorded in the trail with its cause.
    EXPECT_NE(trail.out.find("do not match their hash"), std::string::npos) << trail.out;
}

} // namespace
