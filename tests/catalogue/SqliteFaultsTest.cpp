// An SQLite catalogue that cannot be used: the caller gets a clear reason.
#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"

#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works in its own folder, m_dir, provided by TestFolderFixture under the given prefix.
class SqliteFaultsTest : public TestFolderFixture
{
protected:
    SqliteFaultsTest() : TestFolderFixture("quorvel-catalogue-faults-") {}

    // Runs `sql` on the catalogue through a connection of the test's own.
    static void Shape(const std::string& setting, const QString& sql)
    {
        {
            QSqlDatabase db = RawConnection(setting, "shaper");
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        // This is called only after db and q have left their scope, because Qt does not drop a
        // connection that is still referenced.
        QSqlDatabase::removeDatabase("shaper");
    }

    // Opens the catalogue through its own API and counts the listed entries. A failure to open is
    // reported and counts as 0.
    static std::size_t Listed(const std::string& setting)
    {
        std::string error;
        const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
        EXPECT_NE(catalogue, nullptr) << error;
        return catalogue ? catalogue->List().size() : 0;
    }
};

TEST_F(SqliteFaultsTest, DamagedFileIsRefusedWithAReason)
{
    const fs::path file = m_dir / "catalogue.sqlite";
    // Bytes of 0x5a carry no SQLite header, so the catalogue must refuse the file rather than open
    // it.
    WriteBytes(file, std::string(4096, '\x5a'));
    std::string error;
    EXPECT_EQ(Catalogue::Open(file.string(), &error), nullptr);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(file), 4096u) << "a damaged catalogue is left for the user to keep";
}

TEST_F(SqliteFaultsTest, WriterHoldingTheFileDelaysWritesThenTheyFailWithAReason)
{
    const std::string setting = (m_dir / "catalogue.sqlite").string();
    const fs::path record = WriteRecord(m_dir / "run.LQRec");
    std::string error;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
    ASSERT_NE(catalogue, nullptr) << error;
    // A second, raw connection takes an exclusive lock so that the catalogue's writes cannot get
    // in.
    QSqlDatabase other = RawConnection(setting, "locker");
    {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        // Reading goes on; a write waits out the busy time, then says why.
        const std::unique_ptr<Catalogue> reader = Catalogue::Open(setting, &error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_TRUE(reader->List().empty());
        // IndexFile fails only after waiting out the catalogue's busy time, and LastError must
        // name the lock.
        EXPECT_FALSE(catalogue->IndexFile(record));
        EXPECT_NE(catalogue->LastError().find("locked"), std::string::npos)
            << catalogue->LastError();
        // ROLLBACK releases the exclusive lock before the connection is closed.
        q.exec("ROLLBACK");
    }
    other.close();
    // The handle is emptied so that nothing still refers to "locker" when it is removed.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    EXPECT_TRUE(catalogue->IndexFile(record)) << "usable again once released";
}

TEST_F(SqliteFaultsTest, DamageOnlyAFullCheckFindsIsReportedOnOpening)
{
    const std::string setting = (m_dir / "catalogue.sqlite").string();
    // Sixty records with different seeds give distinct hashes, filling the files_sha256 index with
    // rows.
    for (int i = 0; i < 60; ++i) {
        WriteRecord(m_dir / "lab" / ("r" + std::to_string(i) + ".LQRec"), {.seed = i});
    }
    std::string error;
    // The catalogue here is a temporary, destroyed at the end of this statement, so it is closed
    // before the file is edited below.
    Catalogue::Open(setting, &error)->AddFolders({m_dir / "lab"});
    // An index page no listing reads: the tables themselves answer as before.
    int page = 0;
    {
        QSqlDatabase db = RawConnection(setting, "pages");
        QSqlQuery q(db);
        // rootpage gives the 1-based number of the page where that index's b-tree begins.
        ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'files_sha256'") &&
                    q.next());
        page = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("pages");
    ASSERT_GT(page, 1);
    {
        std::fstream file(setting, std::ios::in | std::ios::out | std::ios::binary);
        // Pages are taken as 4096 bytes, so page p starts at (p-1)*4096. The first 8 bytes of the
        // page are kept and the next 4000 are overwritten. For example, root page 5 is written
        // from byte 16392.
        file.seekp(static_cast<std::streamoff>(page - 1) * 4096 + 8);
        const std::string junk(4000, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    // Listing reads only the tables, so refusing here needs a check on opening that reaches the
    // damaged index page.
    EXPECT_EQ(Catalogue::Open(setting, &error), nullptr);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    // Both CLI verbs must exit with 1 and report the same damage.
    for (const char* verb : {"list", "rebuild"}) {
        const CliResult cli = RunCli({"library", verb, "--catalogue", setting});
        EXPECT_EQ(cli.exitCode, 1) << verb;
        EXPECT_NE(cli.err.find("damaged"), std::string::npos) << verb << ": " << cli.err;
    }
}

TEST_F(SqliteFaultsTest, AddStoppedByAFailingCatalogueSaysHowManyWereStored)
{
    const std::string setting = (m_dir / "catalogue.sqlite").string();
    for (int i = 0; i < 10; ++i) {
        WriteRecord(m_dir / "lab" / ("r" + std::to_string(i) + ".LQRec"), {.seed = i});
    }
    // This first open creates the empty catalogue, so the trigger below has a files table to
    // attach to.
    ASSERT_EQ(Listed(setting), 0u);
    // Files are taken in name order; the seventh cannot be written.
    Shape(setting, "CREATE TRIGGER fail BEFORE INSERT ON files WHEN NEW.path LIKE '%r6.LQRec'"
                   " BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");

    // The names sort r0 to r9, so r6 is the seventh. r0 to r5 get stored before the abort, giving
    // "6 of 10".
    const CliResult cli =
        RunCli({"library", "add", (m_dir / "lab").string(), "--catalogue", setting});
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_NE(cli.err.find("6 of 10"), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find("disk quota exceeded"), std::string::npos) << cli.err;
    // The message must not claim the catalogue was left unchanged, since six files were stored.
    EXPECT_EQ(cli.err.find("not updated"), std::string::npos) << cli.err;
    // The six inserts made before the abort stay in the catalogue.
    EXPECT_EQ(Listed(setting), 6u);
}

TEST_F(SqliteFaultsTest, RebuildKilledAtAnyMomentLeavesEveryRecord)
{
    const std::string setting = (m_dir / "catalogue.sqlite").string();
    constexpr int kRecords = 300;
    for (int i = 0; i < kRecords; ++i) {
        // Five samples each, seed i and start times 60 s apart give each of the 300 files its own
        // content.
        WriteRecord(
            m_dir / "lab" / ("r" + std::to_string(i) + ".LQRec"),
            {.samples = 5, .seed = i, .start = 1387620000u + 60u * static_cast<std::uint32_t>(i)});
    }
    ASSERT_EQ(RunCli({"library", "add", (m_dir / "lab").string(), "--catalogue", setting}).exitCode,
              0);
    // One full rebuild is timed so that the kill moments below fall within a rebuild's run.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCli({"library", "rebuild", "--catalogue", setting}).exitCode, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Kill moments are drawn uniformly from 0 to the measured time in microseconds. The random
    // seed goes into the trace so a failing round can be repeated.
    std::uniform_int_distribution<std::int64_t> moment(0, whole.count());
    for (int round = 0; round < 5; ++round) {
        const std::int64_t after = moment(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(after) +
                     " us of " + std::to_string(whole.count()));
        // The child replaces itself with the CLI, with output sent to /dev/null. Exit code 127 is
        // reached only if execl fails.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(QUORVEL_CLI_PATH, "quorvel-cli", "library", "rebuild", "--catalogue",
                    setting.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The parent waits the drawn time, then kills the child with SIGKILL, giving it no chance
        // to clean up, and reaps it.
        std::this_thread::sleep_for(std::chrono::microseconds(after));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string error;
        const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(setting, &error);
        // Wherever the kill lands, the catalogue must open and still list all 300 records, none of
        // them missing.
        ASSERT_NE(catalogue, nullptr) << error;
        const std::vector<CatalogueEntry> entries = catalogue->List();
        EXPECT_EQ(entries.size(), static_cast<std::size_t>(kRecords));
        EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                                 [](const CatalogueEntry& e) { return e.Missing(); }));
    }
}

TEST_F(SqliteFaultsTest, ServerThatIsNotThereIsReported)
{
    std::string error;
    // No server listens on port 1 of the loopback address, so opening fails and the error must
    // quote the setting.
    EXPECT_EQ(Catalogue::Open("postgresql://nobody@127.0.0.1:1/none", &error), nullptr);
    EXPECT_NE(error.find("postgresql://nobody@127.0.0.1:1/none"), std::string::npos) << error;
    // A PostgreSQL setting with no host is refused as well.
    EXPECT_EQ(Catalogue::Open("postgresql:///nohost", &error), nullptr);
}

} // namespace
