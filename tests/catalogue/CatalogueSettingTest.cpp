// The stored catalogue setting: a URL built from the settings dialog's fields
// reads back as the same fields, and a password never sits in a file others
// can read.
#include "catalogue/CatalogueSetting.h"

#include "catalogue/CatalogueLocation.h"
#include "tests/common/TestFolder.h"

#include <QSettings>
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
    if (::access((m_dir / "config").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "run as root: every folder is writable";
    }
    QSettings store(QString::fromStdString(File()), QSettings::IniFormat);
    EXPECT_FALSE(StoreCatalogueSetting(store, "postgresql://lab:pw@db.example/records"));
}

} // namespace
