// The stored catalogue setting: a URL built from the settings dialog's fields
// reads back as the same fields, a setting that is no catalogue is refused
// before anything touches the disk, and a password never sits in a file others
// can read nor in anything the tool prints.
#include "catalogue/CatalogueSetting.h"

#include "catalogue/CatalogueLocation.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"

#include <QSettings>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(CatalogueSettingOf, SharedLocationsReadBackAsTheyWereEntered)
{
    struct Case
    {
        std::string host;
        int port;
        std::string database;
        std::string user;
        std::string password;
        std::string options;
    };
    const Case cases[] = {
        {"db.example", 5432, "records", "lab", "plain", ""},
        {"10.0.0.7", 6543, "records", "", "", ""},
        {"db.example", 5432, "lab records", "qa@site", "p@ss:w/rd%?#& 1", ""},
        {"::1", 5432, "records", "lab", "密码", "sslmode=require;application_name=a b"},
        {"db.example", 5432, "records", "lab", "",
         "sslmode=verify-full;sslrootcert=/etc/ca%20.pem"},
    };
    for (const Case& c : cases) {
        CatalogueLocation in;
        in.engine = CatalogueLocation::Engine::Postgresql;
        in.host = c.host;
        in.port = c.port;
        in.database = c.database;
        in.user = c.user;
        in.password = c.password;
        in.options = c.options;
        const std::string setting = CatalogueSettingOf(in);
        ASSERT_EQ(setting.rfind("postgresql://", 0), 0u) << setting;
        const std::optional<CatalogueLocation> out = ParseCatalogueLocation(setting);
        ASSERT_TRUE(out) << setting;
        EXPECT_EQ(out->engine, CatalogueLocation::Engine::Postgresql) << setting;
        EXPECT_EQ(out->host, c.host) << setting;
        EXPECT_EQ(out->port, c.port) << setting;
        EXPECT_EQ(out->database, c.database) << setting;
        EXPECT_EQ(out->user, c.user) << setting;
        EXPECT_EQ(out->password, c.password) << setting;
        EXPECT_EQ(out->options, c.options) << setting;
    }
}

TEST(CatalogueSettingOf, TheDefaultFileIsStoredAsNoSettingAndAnotherFileAsItsPath)
{
    CatalogueLocation local;
    local.sqlitePath = ParseCatalogueLocation("")->sqlitePath;
    EXPECT_EQ(CatalogueSettingOf(local), "");
    local.sqlitePath = "/srv/lab/catalogue.sqlite";
    EXPECT_EQ(CatalogueSettingOf(local), "/srv/lab/catalogue.sqlite");
}

constexpr char kPassword[] = "S3cretPW!";

// Slips a user makes when typing the URL, each holding kPassword.
const char* const kRefusedSettings[] = {
    "mysql://quser:S3cretPW!@127.0.0.1:54329/records",
    "postgresql:/quser:S3cretPW!@127.0.0.1:54329/records",
    "pgsql://quser:S3cretPW!@127.0.0.1:54329/records",
    "postgresql://quser:S3cretPW!@127.0.0.1:99999/records",
    "postgresql://quser:S3cretPW!@127.0.0.1:54329",
    "postgresql://quser:S3cretPW!@127.0.0.1:54329/",
    "postgres://quser:S3cretPW!@/records",
    "mysql://quser:S3cretPW!@127.0.0.1/records.db",
    "quser:S3cretPW!@127.0.0.1/records",
};

class CatalogueArgumentTest : public TestFolderFixture
{
protected:
    CatalogueArgumentTest() : TestFolderFixture("quorvel-catalogue-argument-") {}

    // Every name below m_dir: a refused setting must add none.
    std::vector<std::string> Created() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            names.push_back(entry.path().string());
        }
        return names;
    }
};

TEST_F(CatalogueArgumentTest, OnlyServerUrlsAndSqliteFilesAreCatalogues)
{
    std::ofstream(m_dir / "plain") << "";
    struct Case
    {
        std::string setting;
        CatalogueLocation::Engine engine;
    };
    const Case accepted[] = {
        {"PostgreSQL://quser:pw@db.example/records", CatalogueLocation::Engine::Postgresql},
        {"POSTGRES://db.example:6543/records", CatalogueLocation::Engine::Postgresql},
        {"lab.sqlite", CatalogueLocation::Engine::Sqlite},
        {"/srv/lab/Records.DB", CatalogueLocation::Engine::Sqlite},
        {(m_dir / "plain").string(), CatalogueLocation::Engine::Sqlite},
    };
    for (const Case& c : accepted) {
        const std::optional<CatalogueLocation> location = ParseCatalogueLocation(c.setting);
        ASSERT_TRUE(location) << c.setting;
        EXPECT_EQ(location->engine, c.engine) << c.setting;
    }
    EXPECT_EQ(ParseCatalogueLocation("PostgreSQL://quser:pw@db.example/records")->password, "pw");

    for (const std::string setting : kRefusedSettings) {
        EXPECT_FALSE(ParseCatalogueLocation(setting)) << setting;
        EXPECT_EQ(MaskedCatalogueSetting(setting).find(kPassword), std::string::npos) << setting;
    }
    for (const std::string& setting : {(m_dir / "missing").string(), m_dir.string()}) {
        EXPECT_FALSE(ParseCatalogueLocation(setting)) << "neither a file nor an SQLite name";
    }
    EXPECT_TRUE(Created() == std::vector<std::string>{(m_dir / "plain").string()});
}

TEST(MaskedCatalogueSetting, HidesThePasswordAndNothingElseItCanTellApart)
{
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://quser:S3cretPW!@127.0.0.1:54329/db",
         "postgresql://quser:***@127.0.0.1:54329/db"},
        {"postgresql://lab@db.example/records", "postgresql://lab@db.example/records"},
        {"/srv/lab/catalogue.sqlite", "/srv/lab/catalogue.sqlite"},
        // An unencoded '@' in the password, another in the query.
        {"postgresql://u:p@ss@host/db?application_name=a@b",
         "postgresql://u:***@host/db?application_name=a@b"},
        {"mysql:quser:pw@host", "mysql:***@host"},
        {"quser:pw@host/db", "quser:***@host/db"},
    };
    for (const auto& [setting, shown] : cases) {
        EXPECT_EQ(MaskedCatalogueSetting(setting), shown);
    }
}

// The tool refuses them however they are given, creates nothing (relative
// paths would land in the working folder) and never prints the password.
TEST_F(CatalogueArgumentTest, TheToolRefusesThemWithoutShowingThePassword)
{
    const fs::path before = fs::current_path();
    fs::current_path(m_dir);
    for (const std::string setting : kRefusedSettings) {
        struct Way
        {
            std::vector<std::string> args;
            std::vector<std::string> env;
        };
        const Way ways[] = {
            {{"--catalogue", setting, "library", "list"}, {}},
            {{"library", "list", "--catalogue=" + setting}, {}},
            {{"verify", "--catalogue", setting, "--all"}, {}},
            {{"library", "list"}, {"QUORVEL_CATALOGUE=" + setting}},
        };
        for (const Way& way : ways) {
            const CliResult r = RunCli(way.args, way.env);
            EXPECT_EQ(r.exitCode, 2) << setting << " " << way.args.front();
            EXPECT_NE(r.err.find("not a record library"), std::string::npos) << r.err;
            EXPECT_EQ((r.out + r.err).find(kPassword), std::string::npos) << r.out << r.err;
        }
    }
    fs::current_path(before);
    EXPECT_TRUE(Created().empty());
}

class StoredSettingTest : public TestFolderFixture
{
protected:
    StoredSettingTest() : TestFolderFixture("quorvel-catalogue-setting-") {}

    unsigned Mode() const
    {
        struct stat st
        {
        };
        return ::stat(File().c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
    }
    std::string File() const { return (m_dir / "config" / "quorvel.conf").string(); }
};

TEST_F(StoredSettingTest, APasswordMakesTheFileTheOwnersAloneAndTheModeSurvivesLaterWrites)
{
    const QString url = "postgresql://lab:s3cret@db.example:5432/records";
    {
        QSettings store(QString::fromStdString(File()), QSettings::IniFormat);
        store.setValue("Window/Cx", 800);
        store.sync();
        ASSERT_NE(Mode(), 0600u) << "a fresh file has the usual mode";
        ASSERT_TRUE(StoreCatalogueSetting(store, url));
        EXPECT_EQ(Mode(), 0600u);
        // The program writes its other settings at exit.
        store.setValue("Window/Cx", 900);
        store.sync();
        EXPECT_EQ(Mode(), 0600u);
    }
    const QSettings again(QString::fromStdString(File()), QSettings::IniFormat);
    EXPECT_EQ(ReadCatalogueSetting(again), url);
    EXPECT_EQ(again.value("Window/Cx").toInt(), 900);
}

// A file written before (by an older program, or opened up by hand) holds
// the password at the usual mode: the program closes it when it next reads
// or writes the file, and refuses to store a setting that is no catalogue.
TEST_F(StoredSettingTest, AFileAlreadyHoldingThePasswordIsClosedAndSlipsAreNotStored)
{
    const QString url = "postgresql://lab:s3cret@db.example:5432/records";
    QSettings store(QString::fromStdString(File()), QSettings::IniFormat);
    store.setValue(kCatalogueSettingKey, url);
    store.sync();
    ::chmod(File().c_str(), 0644);
    ASSERT_EQ(Mode(), 0644u);
    EXPECT_TRUE(KeepStoredPasswordPrivate(store));
    EXPECT_EQ(Mode(), 0600u);

    ::chmod(File().c_str(), 0644);
    EXPECT_FALSE(StoreCatalogueSetting(store, QString::fromUtf8(kRefusedSettings[0])));
    EXPECT_EQ(ReadCatalogueSetting(store), url);
    ASSERT_TRUE(StoreCatalogueSetting(store, url));
    EXPECT_EQ(Mode(), 0600u) << "storing the same URL again closes the file too";
}

TEST_F(StoredSettingTest, ASettingWithoutPasswordLeavesTheModeAlone)
{
    QSettings store(QString::fromStdString(File()), QSettings::IniFormat);
    ASSERT_TRUE(StoreCatalogueSetting(store, "postgresql://lab@db.example/records"));
    const unsigned mode = Mode();
    EXPECT_NE(mode, 0u);
    EXPECT_NE(mode, 0600u);
    ASSERT_TRUE(StoreCatalogueSetting(store, ""));
    EXPECT_EQ(ReadCatalogueSetting(QSettings(QString::fromStdString(File()), QSettings::IniFormat)),
              "");
}

TEST_F(StoredSettingTest, AFileThatCannotBeWrittenIsReported)
{
    fs::create_directories(m_dir / "config");
    fs::permissions(m_dir / "config", fs::perms::owner_read | fs::perms::owner_exec);
    std::string why;
    const auto stored = RunUnprivileged(
        m_dir,
        [this] {
            QSettings store(QString::fromStdString(File()), QSettings::IniFormat);
            return std::string(
                StoreCatalogueSetting(store, "postgresql://lab:pw@db.example/records") ? "stored"
                                                                                       : "refused");
        },
        &why);
    ASSERT_TRUE(stored.has_value()) << why;
    EXPECT_EQ(*stored, "refused");
    EXPECT_FALSE(fs::exists(File()));
}

} // namespace
