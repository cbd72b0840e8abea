// A catalogue shared by a team on one PostgreSQL database.
#include "catalogue/Catalogue.h"
#include "catalogue/RecordScan.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/PgServer.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"

#include <QSqlQuery>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

// The test's own environment, handed to each spawned tool so both reach the same server.
extern char** environ;
namespace fs = std::filesystem;

namespace {

class PgSharedTest : public TestFolderFixture
{
protected:
    PgSharedTest() : TestFolderFixture("quorvel-catalogue-pg-") {}

    // Uses EXPECT rather than ASSERT so it can return; a null result comes back and each test
    // checks it.
    static std::unique_ptr<Catalogue> Open(const std::string& setting)
    {
        std::string error;
        std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
        EXPECT_NE(catalogue, nullptr) << error;
        return catalogue;
    }
};

TEST_F(PgSharedTest, TwoClientsSeeEachOthersImports)
{
    const std::string setting = FreshCatalogueSetting("TwoClients");
    // Two Catalogue objects opened separately on one database.
    const auto alice = Open(setting);
    const auto bob = Open(setting);
    ASSERT_TRUE(alice && bob);
    WriteRecord(m_dir / "alice" / "a.LQRec", {.seed = 1, .serial = "ALICE"});
    WriteRecord(m_dir / "bob" / "b.LQRec", {.seed = 2, .serial = "BOB"});

    alice->AddFolders({m_dir / "alice"});
    // Bob sees Alice's import without reopening his catalogue.
    ASSERT_EQ(bob->List().size(), 1u);
    EXPECT_EQ(bob->List().front().record.serial, "ALICE");
    bob->AddFolders({m_dir / "bob"});
    // The lower-case filter has to find the record written with serial BOB.
    EXPECT_EQ(alice->List({.serial = "bob"}).size(), 1u);
    // Both folders are listed, whichever client added them.
    EXPECT_EQ(alice->Folders().size(), 2u);
}

TEST_F(PgSharedTest, ConcurrentImportsOfOneFolderStoreEachRecordOnce)
{
    const std::string setting = FreshCatalogueSetting("Concurrent");
    for (int i = 0; i < 40; ++i) {
        // Seeds run 0..29, so i and i+30 share a seed for i below 10; models cycle through 1..7.
        WriteRecord(m_dir / ("r" + std::to_string(i) + ".LQRec"),
                    {.model = 1 + i % 7, .seed = i % 30}); // ten contents twice
    }
    // Two processes of the command-line tool, started together.
    std::vector<pid_t> pids;
    // Both processes start before either is waited on, so their adds overlap.
    for (int p = 0; p < 2; ++p) {
        std::vector<std::string> args{QUORVEL_CLI_PATH, "library", "--catalogue",
                                      setting,          "add",     m_dir.string()};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const auto catalogue = Open(setting);
    const std::vector<CatalogueEntry> entries = catalogue->List();
    std::set<std::string> hashes;
    std::size_t paths = 0;
    for (const CatalogueEntry& e : entries) {
        hashes.insert(e.record.sha256);
        paths += e.paths.size();
    }
    // No hash appears in two entries, yet all 40 files keep a path.
    EXPECT_EQ(entries.size(), hashes.size());
    EXPECT_EQ(paths, 40u);
    // A raw connection counts table rows directly, beside what List reports.
    QSqlDatabase db = RawConnection(setting, "count");
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT (SELECT COUNT(*) FROM files), (SELECT COUNT(*) FROM records),"
                           " (SELECT COUNT(*) FROM folders)"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 40);
        EXPECT_EQ(q.value(1).toInt(), static_cast<int>(hashes.size()));
        // One folder row although both processes added the same folder.
        EXPECT_EQ(q.value(2).toInt(), 1);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("count");
}

TEST_F(PgSharedTest, LostConnectionIsOpenedAgainAndNothingWrittenTwice)
{
    const std::string setting = FreshCatalogueSetting("LostConnection");
    const auto catalogue = Open(setting);
    ASSERT_NE(catalogue, nullptr);
    const fs::path first = WriteRecord(m_dir / "first.LQRec", {.seed = 1});
    ASSERT_TRUE(catalogue->IndexFile(first));

    // The server ends every other session of the database, ours included.
    QSqlDatabase admin = RawConnection(setting, "admin");
    {
        QSqlQuery q(admin);
        // Leaves out its own backend so the admin connection survives to count afterwards.
        ASSERT_TRUE(q.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    }
    const fs::path second = WriteRecord(m_dir / "second.LQRec", {.seed = 2});
    // The catalogue's connection was cut above, so this succeeds only if it reconnects.
    EXPECT_TRUE(catalogue->IndexFile(second)) << catalogue->LastError();
    // Indexing an already indexed file must leave the count of file rows at two.
    EXPECT_TRUE(catalogue->IndexFile(first)) << "the same file again is one entry";
    {
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM files"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
    }
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase("admin");
    EXPECT_EQ(catalogue->List().size(), 2u);
}

// A server that answers but lacks the database, and a port nothing listens
// on: the tool says which server failed, never with the password.
TEST_F(PgSharedTest, ConnectionFailuresNeverShowThePassword)
{
    const std::string password = "S3cretPW!";
    std::string missing = PgServer::Url("none_such");
    // Swaps the 9 characters of postgres@ for postgres:S3cretPW!@, giving a URL whose server
    // answers but whose database is absent.
    missing.replace(missing.find("postgres@"), 9, "postgres:" + password + "@");
    // Port 1 on loopback, where nothing is expected to listen.
    const std::string down = "postgresql://postgres:" + password + "@127.0.0.1:1/records";
    for (const std::string& setting : {missing, down}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"library", "list", "--catalogue", setting},
              std::vector<std::string>{"--catalogue", setting, "verify", "--all"}}) {
            const CliResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            // Each error names user and host; the next check rules out the password in either
            // stream.
            EXPECT_NE(r.err.find("postgres@127.0.0.1"), std::string::npos) << r.err;
            EXPECT_EQ((r.out + r.err).find(password), std::string::npos) << r.err;
        }
    }
}

} // namespace

namespace {

// A server that goes away in the middle of an import: the pass stops, says
// exactly how many records it stored (as many as the server holds), and
// names a lost connection, not a lock.
TEST_F(PgSharedTest, ServerGoneMidAddSaysExactlyHowManyWereStored)
{
    const std::string setting = FreshCatalogueSetting("GoneMidAdd");
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) {
        WriteRecord(m_dir / "lab" / ("r" + std::to_string(i) + ".LQRec"), {.seed = i});
    }
    const auto catalogue = Open(setting);
    ASSERT_NE(catalogue, nullptr);
    // Administered from another database: a database refuses to lock itself out.
    QSqlDatabase admin = RawConnection(PgServer::Url("postgres"), "gone-admin");
    // The name FreshCatalogueSetting makes of GoneMidAdd: lower-cased, with the t_ prefix.
    const std::string database = "t_gonemidadd";
    bool cutOff = false;
    // The progress callback gets the count done so far; cutOff makes the cut happen once, at the
    // fifth record.
    const IndexReport report = catalogue->AddFolders({m_dir / "lab"}, [&](int done, int) {
        if (done != 5 || cutOff) {
            return;
        }
        cutOff = true;
        QSqlQuery q(admin);
        // Blocking new connections first keeps the catalogue from simply reconnecting once its
        // session is ended.
        EXPECT_TRUE(q.exec(
            QString::fromStdString("ALTER DATABASE \"" + database + "\" ALLOW_CONNECTIONS false")));
        EXPECT_TRUE(q.exec(QString::fromStdString(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database +
            "'")));
    });
    ASSERT_TRUE(cutOff);
    EXPECT_TRUE(report.failed);
    // Between 5 and 11 of the 12: at least those done before the cut, never all of them.
    EXPECT_GE(report.stored, 5);
    EXPECT_LT(report.stored, kFiles);
    EXPECT_EQ(catalogue->LastError().find("busy or locked"), std::string::npos)
        << catalogue->LastError();
    // The error must name the database that went away.
    EXPECT_NE(catalogue->LastError().find(database), std::string::npos)
        << "names the server: " << catalogue->LastError();

    QSqlQuery q(admin);
    // Connections are allowed again so the stored records can be counted through a fresh
    // catalogue.
    ASSERT_TRUE(q.exec(
        QString::fromStdString("ALTER DATABASE \"" + database + "\" ALLOW_CONNECTIONS true")));
    admin.close();
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase("gone-admin");
    const auto after = Open(setting);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(static_cast<int>(after->List().size()), report.stored)
        << "the count said is the count kept";
}

} // namespace

namespace {

// Two people, each with a home of their own, on one team catalogue: what one
// downloads the other takes from the catalogue alone, byte for byte.
TEST_F(PgSharedTest, ARecordDownloadedInOneHomeIsTakenOutInAnother)
{
    const std::string setting = FreshCatalogueSetting("TwoHomes");
    // Gives each person their own HOME and XDG folders, so only the catalogue setting is shared
    // between the two runs.
    auto home = [this](const std::string& who) {
        const fs::path dir = m_dir / who;
        fs::create_directories(dir);
        return std::vector<std::string>{"HOME=" + dir.string(),
                                        "XDG_DATA_HOME=" + (dir / "data").string(),
                                        "XDG_CACHE_HOME=" + (dir / "cache").string(),
                                        "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                        "XDG_STATE_HOME=" + (dir / "state").string()};
    };
    const auto alice = home("alice");
    const auto bob = home("bob");
    const fs::path original = m_dir / "alice" / "run.LQRec";
    const CliResult download = RunCli({"--catalogue", setting, "--simulate", "LQ310", "download",
                                       "-o", original.string(), "--yes"},
                                      alice);
    ASSERT_EQ(download.exitCode, 0) << download.err;
    const std::string sha = Sha256OfFile(original);
    const CliResult before = RunCli({"stats", original.string(), "--json"}, alice);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    // Removes Alice's whole home, original file included, so Bob's copy can only come from the
    // catalogue.
    fs::remove_all(m_dir / "alice");

    const fs::path copy = m_dir / "bob" / "copy.LQRec";
    const CliResult get = RunCli(
        {"library", "get", sha.substr(0, 12), "-o", copy.string(), "--catalogue", setting}, bob);
    ASSERT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(Sha256OfFile(copy), sha);
    const CliResult after = RunCli({"stats", copy.string(), "--json"}, bob);
    // The copy must give the same stats JSON as the original.
    EXPECT_EQ(after.out, before.out);
    // Catalogued in Bob's home too, it is the very record Alice's download made.
    ASSERT_EQ(
        RunCli({"library", "add", (m_dir / "bob").string(), "--catalogue", setting}, bob).exitCode,
        0);
    const CliResult verify = RunCli({"verify", copy.string(), "--catalogue", setting}, bob);
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    const auto catalogue = Open(setting);
    ASSERT_NE(catalogue, nullptr);
    // Adding Bob's folder links the copy to the existing record rather than making a second one.
    EXPECT_EQ(catalogue->List().size(), 1u) << "one record, now at two paths";
}

} // namespace
