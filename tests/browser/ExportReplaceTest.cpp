// Every export format replaces a file the same way: whole or not at all,
// keeping its mode and links, refusing a folder.
#include "browser/Export.h"
#include "browser/RecordBrowser.h"
#include "tests/common/FileContents.h"
#include "tests/common/RecordFixture.h"
#include "tests/common/SmallDisk.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Parameterised by extension, so each test runs for txt, csv and xlsx.
class ExportReplaceTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The pid and extension in the name keep instances apart, and leftovers from an earlier
        // run are removed first.
        m_dir = fs::temp_directory_path() /
                ("quorvel-replace-" + std::to_string(::getpid()) + "-" + Extension());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::vector<TestSample> samples;
        // 3000 samples make an export well over 1000 bytes and larger than the 16k disk below.
        for (int i = 0; i < 3000; ++i) {
            samples.push_back(Sample(20.0f + static_cast<float>(i % 50) / 10, 50.0f));
        }
        m_record = MakeRecord(1, {});
        m_record.Samples = samples;
        // Only TestRec is set to the sample count.
        m_record.Header.Param.TestRec = static_cast<std::uint16_t>(samples.size());
        m_browser.LoadRecord(&m_record);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Extension() const { return GetParam(); }
    fs::path Name(const std::string& stem) const { return m_dir / (stem + "." + Extension()); }
    WriteResult Export(const fs::path& path)
    {
        // The export kind comes from the path's extension.
        return ExportLists(path, ExportKindOf(path.string()), m_browser.Data(), m_browser.Params());
    }
    static void Put(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path m_dir;
    TestRecord m_record;
    RecordBrowser m_browser;
};

TEST_P(ExportReplaceTest, KeepsModeAndLinksRefusesAFolder)
{
    const fs::path secret = Name("secret");
    Put(secret, "old");
    ::chmod(secret.c_str(), 0600);
    // The replaced file keeps its 0600 mode and now holds the full export.
    ASSERT_TRUE(Export(secret));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_GT(st.st_size, 1000);

    const fs::path target = Name("target");
    Put(target, "old");
    fs::create_symlink(target.filename(), Name("link"));
    // Exporting through a symlink replaces its target and leaves the link a link.
    ASSERT_TRUE(Export(Name("link")));
    EXPECT_TRUE(fs::is_symlink(Name("link")));
    if (Extension() == "xlsx") {
        // A workbook carries the moment it was made (docProps/core.xml), so
        // two exports a second apart differ there: compare their sheets.
        for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
            EXPECT_EQ(ZipMember(target, sheet), ZipMember(secret, sheet)) << sheet;
            EXPECT_FALSE(ZipMember(target, sheet).empty()) << sheet;
        }
    } else {
        EXPECT_EQ(Slurp(target), Slurp(secret));
    }

    fs::create_directory(Name("out"));
    EXPECT_EQ(Export(Name("out")).error, WriteError::NotAFile);
    EXPECT_TRUE(fs::is_directory(Name("out")));

    // A missing parent folder reports NoFolder.
    EXPECT_EQ(Export(m_dir / "none" / ("x." + Extension())).error, WriteError::NoFolder);
    // Nothing but the four names made here.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4);
}

TEST_P(ExportReplaceTest, FullDiskKeepsTheOldExportAndLeavesNothing)
{
    // A 16k filesystem mounted under m_dir; when it cannot be mounted, the test is skipped with
    // the reason.
    SmallDisk disk(m_dir / "disk", "size=16k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const fs::path path = m_dir / "disk" / ("run." + Extension());
    Put(path, "the old export");
    ::testing::internal::CaptureStderr();
    const WriteResult result = Export(path);
    // No library prints anything to stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no library speaks for us";
    EXPECT_EQ(result.error, WriteError::WriteFailed);
    // The write fails, and ENOSPC is kept as systemError.
    EXPECT_EQ(result.systemError, ENOSPC) << "the cause reaches the message";
    EXPECT_EQ(Slurp(path), "the old export");
    // Only the old export remains on the disk, with no partial or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "disk"), fs::directory_iterator()), 1);
}

// Each test runs once per format.
INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportReplaceTest, ::testing::Values("txt", "csv", "xlsx"));

} // namespace
