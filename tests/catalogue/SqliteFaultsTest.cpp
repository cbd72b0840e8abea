// An SQLite catalogue that cannot be used: the caller gets a clear reason.
#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueEngine.h"
#include "tests/catalogue/RecordFixtures.h"
#include "tests/common/TestFolder.h"

#include <QSqlQuery>

namespace fs = std::filesystem;

namespace {

class SqliteFaultsTest : public TestFolderFixture
{
protected:
    SqliteFaultsTest() : TestFolderFixture("quorvel-catalogue-faults-") {}
};

TEST_F(SqliteFaultsTest, DamagedFileIsRefusedWithAReason)
{
    const fs::path file = m_dir / "catalogue.sqlite";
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
    QSqlDatabase other = RawConnection(setting, "locker");
    {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        // Reading goes on; a write waits out the busy time, then says why.
        const std::unique_ptr<Catalogue> reader = Catalogue::Open(setting, &error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_TRUE(reader->List().empty());
        EXPECT_FALSE(catalogue->IndexFile(record));
        EXPECT_NE(catalogue->LastError().find("locked"), std::string::npos)
            << catalogue->LastError();
        q.exec("ROLLBACK");
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    EXPECT_TRUE(catalogue->IndexFile(record)) << "usable again once released";
}

TEST_F(SqliteFaultsTest, ServerThatIsNotThereIsReported)
{
    std::string error;
    EXPECT_EQ(Catalogue::Open("postgresql://nobody@127.0.0.1:1/none", &error), nullptr);
    EXPECT_NE(error.find("postgresql://nobody@127.0.0.1:1/none"), std::string::npos) << error;
    EXPECT_EQ(Catalogue::Open("postgresql:///nohost", &error), nullptr);
}

} // namespace
