// The audit trail and signatures through quorvel-cli, as an inspector with
// the tool alone would use them.
#include "tests/catalogue/RecordFixtures.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test runs in its own folder, m_dir from TestFolderFixture, so its library, output files and
// signing key never meet another test's.
class AuditCliTest : public TestFolderFixture
{
protected:
    AuditCliTest() : TestFolderFixture("quorvel-audit-cli-") {}

    void SetUp() override
    {
        TestFolderFixture::SetUp();
        // The library path and two one-line passphrase files: "pass" is used for the signatures
        // that should succeed, and "wrong" for the one that must be refused.
        m_catalogue = (m_dir / "library.sqlite").string();
        std::ofstream(m_dir / "pass") << "correct horse battery\n";
        std::ofstream(m_dir / "wrong") << "incorrect horse\n";
    }

    // Every run: this test's library, and its own data folder for the key.
    CliResult Run(std::vector<std::string> args) const
    {
        // Putting --catalogue before the subcommand points every call at this test's library,
        // including the listings. XDG_DATA_HOME moves the data folder into the test folder, which
        // is where later checks look for quorvel/signing-key.
        args.insert(args.begin(), {"--catalogue", m_catalogue});
        return RunCli(args, {"XDG_DATA_HOME=" + (m_dir / "data").string()});
    }

    // The trail as JSON objects, oldest first.
    std::vector<QJsonObject> Entries(std::vector<std::string> filter = {}) const
    {
        // audit list --json prints one object per line. Each line is parsed on its own, so a line
        // that is not JSON gives an empty object rather than stopping the loop.
        filter.insert(filter.begin(), {"audit", "list", "--json"});
        const CliResult r = Run(filter);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<QJsonObject> out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        }
        return out;
    }

    // Turns entries into action names, adding ":outcome" unless the outcome is "done". For
    // example, a refused stop becomes "stop:failed", so a whole trail compares as one vector.
    std::vector<std::string> Actions(const std::vector<QJsonObject>& entries) const
    {
        std::vector<std::string> out;
        for (const QJsonObject& e : entries) {
            out.push_back((e["action"].toString() +
                           (e["outcome"].toString() == "done" ? "" : ":" + e["outcome"].toString()))
                              .toStdString());
        }
        return out;
    }

    std::string Sign(const std::string& file, const std::string& meaning, const std::string& name,
                     const std::string& passFile = "pass") const
    {
        const CliResult r = Run({"sign", file, "--meaning", meaning, "--name", name,
                                 "--passphrase-file", (m_dir / passFile).string()});
        // Exit code, a space, then stdout and stderr together. Callers compare the first two
        // characters, "0 " for signed and "1 " for a wrong passphrase.
        return std::to_string(r.exitCode) + " " + r.out + r.err;
    }

    std::string m_catalogue;
};

TEST_F(AuditCliTest, EveryActionAppendsItsEntryAndTheChainHolds)
{
    const std::string run = (m_dir / "run.LQRec").string();
    // Every command is its own process on the same library. The stop reason holds quotes, a
    // newline and a non-ASCII mark, so the trail must keep it exactly.
    const std::vector<std::vector<std::string>> commands{
        {"--simulate", "LQ310", "status"},
        {"--simulate", "LQ310", "params"},
        {"--simulate", "LQ310", "set-time"},
        {"--simulate", "LQ310", "download", "-o", run, "--yes"},
        {"--simulate", "LQ310", "stop", "--yes", "--reason", "the run is \"done\"\n✓"},
        {"export", run, "-o", (m_dir / "run.csv").string()},
        {"report", run, "-o", (m_dir / "run.pdf").string()},
        {"library", "add", m_dir.string()},
    };
    for (const auto& args : commands) {
        const CliResult r = Run(args);
        // Only exit code 2, the usage error seen in the later tests, is ruled out, because the
        // stop is meant to fail with another code.
        EXPECT_NE(r.exitCode, 2) << args.back() << ": " << r.err;
    }
    const std::vector<QJsonObject> entries = Entries();
    // A simulated run stops at its download, so the later Stop is refused:
    // a failed command is in the trail too, with its cause.
    EXPECT_EQ(Actions(entries),
              (std::vector<std::string>{"connect", "connect", "read-parameters", "connect",
                                        "set-time", "connect", "download", "connect", "stop:failed",
                                        "export", "report", "library-add"}));
    // Twelve entries in all. Each device command logs a connect first; status adds nothing more,
    // and params, set-time, download and stop each add one entry. Export, report and library-add
    // then add one each: 1+2+2+2+2+3 = 12.
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries[0]["model"].toString(), "LQ310");
    const QJsonObject setTime = entries[4];
    // Each change is an array. For set-time, the first change's first field is "clock" and its
    // second field must hold a value.
    EXPECT_EQ(setTime["changes"].toArray()[0].toArray()[0].toString(), "clock");
    EXPECT_FALSE(setTime["changes"].toArray()[0].toArray()[1].toString().isEmpty());
    const QJsonObject download = entries[6];
    EXPECT_EQ(download["file"].toString().toStdString(), run);
    // The download entry carries the record's path, a 64-hex-digit SHA-256 and a sample count
    // above zero.
    EXPECT_EQ(download["sha256"].toString().size(), 64);
    EXPECT_GT(download["samples"].toInteger(), 0);
    EXPECT_EQ(entries[8]["reason"].toString().toStdString(), "the run is \"done\"\n✓");
    EXPECT_FALSE(entries[8]["cause"].toString().isEmpty());
    EXPECT_EQ(entries[9]["changes"].toArray()[1].toArray()[2].toString().size(), 64)
        << "the export's own hash";
    EXPECT_EQ(entries[0]["os_user"].toString().isEmpty(), false);
    EXPECT_EQ(entries[0]["program"].toString(), "quorvel-cli");

    // The file filter finds the record by content under any name.
    fs::copy_file(run, m_dir / "copy.LQRec");
    // No entry names copy.LQRec, so the filter must match by content. The download, export and
    // report of run.LQRec come back, and library-add, which named only the folder, does not.
    EXPECT_EQ(Actions(Entries({"--file", (m_dir / "copy.LQRec").string()})),
              (std::vector<std::string>{"download", "export", "report"}));
    EXPECT_EQ(Entries({"--user", "nobody-at-all"}).size(), 0u);

    const CliResult verify = Run({"audit", "verify"});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    // The count is still 12 after the listings above, so audit list appends no entry of its own.
    EXPECT_EQ(verify.out, "audit trail intact: 12 entries\n");
}

TEST_F(AuditCliTest, VerifyNamesAnEntryChangedInTheDatabase)
{
    for (int i = 0; i < 3; ++i) {
        // Each status run leaves one connect entry, giving seqs 1 to 3.
        ASSERT_EQ(Run({"--simulate", "LQ310", "status"}).exitCode, 0);
    }
    {
        // A named connection keeps this one apart from any default connection. The inner scope
        // closes it, so removeDatabase below finds no copy still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
        db.setDatabaseName(QString::fromStdString(m_catalogue));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The trigger refuses updates. With it dropped, the row can change, and only the hash
        // chain is left to notice.
        ASSERT_TRUE(q.exec("DROP TRIGGER audit_entries_no_update"));
        ASSERT_TRUE(q.exec("UPDATE audit_entries SET os_user = 'someone' WHERE seq = 2"));
        db.close();
    }
    QSqlDatabase::removeDatabase("edit");
    const CliResult r = Run({"audit", "verify"});
    EXPECT_EQ(r.exitCode, 4);
    // rfind with position 0 is a starts-with test. Verify stops at seq 2, and the reason after the
    // colon is not pinned down.
    EXPECT_EQ(r.out.rfind("audit trail BROKEN at entry 2 of 2 read: ", 0), 0u) << r.out;
}

TEST_F(AuditCliTest, NothingIsDoneWhenTheTrailCannotBeWritten)
{
    // A server that is not there: the trail cannot take an entry.
    const std::string away = "postgresql://nobody@127.0.0.1:1/none";
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    const std::string run = WriteRecord(m_dir / "r.LQRec").string();
    const std::vector<std::vector<std::string>> commands{
        {"--simulate", "LQ310", "download", "-o", out.string(), "--yes"},
        {"--simulate", "LQ310", "set-time"},
        {"export", run, "-o", (out / "r.csv").string()},
        {"sign", run, "--meaning", "approved", "--name", "J", "--passphrase-file",
         (m_dir / "pass").string()},
    };
    // The args are copied per case, so prepending the catalogue leaves the list untouched. After
    // the prepend, args[3] labels the case in failure messages.
    for (auto args : commands) {
        args.insert(args.begin(), {"--catalogue", away});
        const CliResult r = RunCli(args, {"XDG_DATA_HOME=" + (m_dir / "data").string()});
        EXPECT_EQ(r.exitCode, 1) << args[3];
        EXPECT_NE(r.err.find("the audit trail cannot be written, so nothing was done: "),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << args[3];
    }
    // Nothing was written anywhere: no downloaded record, no .sig beside the record, and no
    // signing key made in the data folder.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(run + ".sig"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "quorvel" / "signing-key"));
}

TEST_F(AuditCliTest, ReviewThenApprovalVerifyAndTamperingIsCaught)
{
    const std::string run = WriteRecord(m_dir / "r.LQRec").string();
    // The record is added to the library before it is signed.
    ASSERT_EQ(Run({"library", "add", m_dir.string()}).exitCode, 0);
    const std::string reviewed = Sign(run, "reviewed", "Rev O'Brien");
    EXPECT_EQ(reviewed.substr(0, 2), "0 ") << reviewed;
    // Quotes, an em dash and CJK characters in the signer's name must come back unchanged in
    // verify's output.
    const std::string approver = "Jane \"JD\" Doe — 张三";
    EXPECT_EQ(Sign(run, "approved", approver).substr(0, 2), "0 ");
    // Masking with perms::all leaves only the permission bits, which must be owner read and write
    // alone.
    EXPECT_EQ(fs::status(m_dir / "data" / "quorvel" / "signing-key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    CliResult v = Run({"verify", run});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    // Signatures are numbered in signing order, and the meaning is shown capitalized before "by".
    EXPECT_NE(v.out.find("signature 1: valid: Reviewed by Rev O'Brien, "), std::string::npos)
        << v.out;
    EXPECT_NE(v.out.find("signature 2: valid: Approved by " + approver + ", "), std::string::npos)
        << v.out;
    EXPECT_EQ(Actions(Entries({"--action", "sign"})), (std::vector<std::string>{"sign", "sign"}));

    // A wrong passphrase signs nothing, and says so in the trail.
    EXPECT_EQ(Sign(run, "approved", "Mallory", "wrong").substr(0, 2), "1 ");
    EXPECT_EQ(Actions(Entries({"--action", "sign"})).back(), "sign:failed");
    // The failed attempt adds a sign:failed entry but no signature, so verify never names Mallory.
    EXPECT_EQ(Run({"verify", run}).out.find("Mallory"), std::string::npos);

    // The signatures moved beside another file.
    const std::string other = WriteRecord(m_dir / "other.LQRec", {.seed = 9}).string();
    fs::copy_file(run + ".sig", other + ".sig");
    v = Run({"verify", other});
    // Exit code 6 is for signatures lying beside a file they were not made for. Seed 9 makes this
    // file's content differ from run.LQRec.
    EXPECT_EQ(v.exitCode, 6) << v.out;
    EXPECT_NE(v.out.find("signature 2: INVALID: the file changed"), std::string::npos) << v.out;

    // One byte of the signed file flipped.
    {
        // Flips the lowest bit of byte 100 in place. The block closes the stream so the change is
        // on disk before verify reads it.
        std::fstream f(run, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(100);
        const char c = static_cast<char>(f.get());
        f.seekp(100);
        f.put(static_cast<char>(c ^ 1));
    }
    v = Run({"verify", run});
    // Exit code 4 matches the broken-trail code above. Both signatures fail, since each covered
    // the whole file.
    EXPECT_EQ(v.exitCode, 4) << v.out;
    EXPECT_NE(v.out.find("signature 1: INVALID: the file changed"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("signature 2: INVALID: the file changed"), std::string::npos);

    const CliResult trail = Run({"audit", "verify"});
    // The trail still verifies: only the record changed, not any entry.
    EXPECT_EQ(trail.exitCode, 0) << trail.out;
}

TEST_F(AuditCliTest, PassphraseNeverComesFromTheCommandLineOrAPipe)
{
    const std::string run = WriteRecord(m_dir / "r.LQRec").string();
    CliResult r =
        Run({"sign", run, "--meaning", "approved", "--name", "J", "--passphrase", "secret"});
    // A passphrase given on the command line is rejected as a usage error.
    EXPECT_EQ(r.exitCode, 2);
    // No terminal here and no file: nothing to read the passphrase from.
    r = Run({"sign", run, "--meaning", "approved", "--name", "J"});
    // With stdin not a terminal and no file given, the command exits 1, names the option to use,
    // and writes no signature.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--passphrase-file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(run + ".sig"));
    r = Run({"sign", run, "--meaning", "rubber-stamped", "--name", "J"});
    // A meaning outside the known ones is a usage error.
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(AuditCliTest, ALibraryCanRequireAReason)
{
    const std::string run = WriteRecord(m_dir / "r.LQRec").string();
    ASSERT_EQ(Run({"audit", "require-reason", "on"}).exitCode, 0);
    // With reasons required, stop without --reason is a usage error. The trail check below shows
    // it left not even a connect entry.
    EXPECT_EQ(Run({"--simulate", "LQ310", "stop", "--yes"}).exitCode, 2);
    const CliResult r = Run({"sign", run, "--meaning", "approved", "--name", "J",
                             "--passphrase-file", (m_dir / "pass").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--reason"), std::string::npos) << r.err;
    const std::vector<QJsonObject> entries = Entries();
    // The only entry is the setting change itself, with "yes" as its third field. So neither
    // refused command touched the trail.
    ASSERT_EQ(Actions(entries), (std::vector<std::string>{"catalogue-setting"}));
    EXPECT_EQ(entries[0]["changes"].toArray()[0].toArray()[2].toString(), "yes");
}

} // namespace
