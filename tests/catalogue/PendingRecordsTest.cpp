// Records written while the catalogue could not take them: set aside, taken
// later with the hash they were written with, and a catalogue the user may
// not write still serves reading.
#include "catalogue/PendingRecords.h"

#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueHook.h"
#include "catalogue/RecordScan.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"

#include <QSqlQuery>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string Content(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The queue follows the default catalogue, so each test points that into its folder.
class PendingRecordsTest : public TestFolderFixture
{
protected:
    PendingRecordsTest() : TestFolderFixture("quorvel-catalogue-pending-") {}
    void SetUp() override
    {
        TestFolderFixture::SetUp();
        if (const char* old = std::getenv("QUORVEL_CATALOGUE")) {
            m_oldSetting = old;
        }
        m_setting = (m_dir / "catalogue.sqlite").string();
        ::setenv("QUORVEL_CATALOGUE", m_setting.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("QUORVEL_CATALOGUE", m_oldSetting.c_str(), 1);
        TestFolderFixture::TearDown();
    }
    std::vector<std::string> Env() const { return {"QUORVEL_CATALOGUE=" + m_setting}; }

    std::string m_setting;
    std::string m_oldSetting;
};

TEST_F(PendingRecordsTest, DownloadWhileTheCatalogueIsLockedIsRefusedBeforeTheInstrumentIsTouched)
{
    ASSERT_EQ(RunCli({"library", "list"}, Env()).exitCode, 0); // makes the catalogue
    const std::string file = (m_dir / "run.LQRec").string();
    QSqlDatabase other = RawConnection(m_setting, "locker");
    {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        // Its audit trail cannot take the download, so there is no download.
        const CliResult refused =
            RunCli({"--simulate", "LQ310", "download", "-o", file, "--yes"}, Env());
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(Has(refused.err, "the audit trail cannot be written, so nothing was done"))
            << refused.err;
        q.exec("ROLLBACK");
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");

    const CliResult saved = RunCli({"--simulate", "LQ310", "download", "-o", file, "--yes"}, Env());
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    const CliResult verified = RunCli({"verify", file}, Env());
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_TRUE(Has(verified.out, file + ": unchanged")) << verified.out;
    EXPECT_TRUE(Content(PendingRecordsFile()).empty());
}

// The baseline is the content as written: a change made while the record
// waited is found. Entries for another catalogue wait on; those whose file
// is gone leave.
TEST_F(PendingRecordsTest, QueuedRecordKeepsTheHashItWasWrittenWith)
{
    const fs::path changed = WriteRecord(m_dir / "changed.LQRec");
    const fs::path gone = WriteRecord(m_dir / "gone.LQRec", {.seed = 3});
    const CatalogueLocation mine = *ParseCatalogueLocation(m_setting);
    const CatalogueLocation other = *ParseCatalogueLocation((m_dir / "other.sqlite").string());
    std::string error;
    for (const auto& [location, file] :
         {std::pair{mine, changed}, std::pair{other, changed}, std::pair{mine, gone}}) {
        ASSERT_TRUE(QueuePendingRecord(location, {file, Sha256OfFile(file), 1000}, &error))
            << error;
    }
    WriteRecord(changed, {.seed = 2});
    fs::remove(gone);

    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(m_setting, &error);
    ASSERT_NE(catalogue, nullptr) << error;
    const VerifyResult result = catalogue->Verify(changed);
    EXPECT_EQ(result.state, VerifyState::Modified);
    EXPECT_EQ(result.firstIndexed, 1000);
    const std::string left = Content(PendingRecordsFile());
    EXPECT_TRUE(Has(left, other.Describe())) << left;
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 1) << left;
}

// Reading verbs work on a catalogue the user may not write, writing ones say
// why they cannot; a download into it is set aside. Root may write anything.
TEST_F(PendingRecordsTest, ReadOnlyCatalogueStillListsAndVerifies)
{
    const fs::path record = WriteRecord(m_dir / "records" / "run.LQRec");
    {
        std::string error;
        const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(m_setting, &error);
        ASSERT_NE(catalogue, nullptr) << error;
        ASSERT_TRUE(catalogue->IndexFile(record, Catalogue::Origin::Saved));
    }
    // As a user the modes bind; each step says what it saw, in one line.
    const auto steps = [this, &record] {
        struct Case
        {
            const char* what;
            fs::path locked;
            fs::perms mode;
        };
        const Case cases[] = {
            {"0444 file", m_setting, fs::perms::owner_read},
            {"read-only folder", m_dir, fs::perms::owner_read | fs::perms::owner_exec}};
        std::string seen;
        for (const Case& c : cases) {
            const fs::perms before = fs::status(c.locked).permissions();
            fs::permissions(c.locked, c.mode);
            const CliResult list = RunCli({"library", "list"}, Env());
            const CliResult verify = RunCli({"verify", record.string()}, Env());
            const CliResult add = RunCli({"library", "add", (m_dir / "records").string()}, Env());
            fs::permissions(c.locked, before);
            seen +=
                std::string(c.what) + ": list " + std::to_string(list.exitCode) +
                (Has(list.out, record.string()) ? " listed" : " without the record: " + list.err) +
                ", verify " + std::to_string(verify.exitCode) +
                (Has(verify.out, ": unchanged") ? " unchanged" : " " + verify.out + verify.err) +
                ", add " + (Has(add.err + add.out, "read-only") ? "read-only" : "says " + add.err) +
                "\n";
        }
        // Saved while the file is 0444: set aside, and taken once it is writable again.
        const fs::path fresh = WriteRecord(m_dir / "records" / "fresh.LQRec", {.seed = 4});
        fs::permissions(m_setting, fs::perms::owner_read);
        const CatalogueOutcome outcome = CatalogueRecordFile(fresh, Catalogue::Origin::Saved);
        fs::permissions(m_setting, fs::perms::owner_read | fs::perms::owner_write);
        const CliResult verify = RunCli({"verify", fresh.string()}, Env());
        seen += std::string("saved: ") + (outcome.indexed ? "indexed" : "not indexed") +
                (outcome.queued ? ", queued" : ", not queued: " + outcome.queueReason) +
                (Has(outcome.reason, "read-only") ? ", read-only" : ", " + outcome.reason) +
                ", then verify " + std::to_string(verify.exitCode) + "\n";
        return seen;
    };
    std::string why;
    const auto seen = RunUnprivileged(m_dir, steps, &why);
    ASSERT_TRUE(seen.has_value()) << why;
    EXPECT_EQ(*seen, "0444 file: list 0 listed, verify 0 unchanged, add read-only\n"
                     "read-only folder: list 0 listed, verify 0 unchanged, add read-only\n"
                     "saved: not indexed, queued, read-only, then verify 0\n");
}

} // namespace
