/*
 * Tests ReadStudyFiles, which reads a list of record files with optional labels into records and
 * warnings, or stops with the failing path and error. The fixture writes LQ310B record files into
 * a temporary folder, and holds the English edition so the warning texts compare exactly.
 */
#include "study/StudyFiles.h"

#include "tests/common/ScopedEnvironment.h"
#include "tests/common/TestFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StudyFilesTest : public TestFolderFixture
{
protected:
    StudyFilesTest() : TestFolderFixture("quorvel-study-files-") {}

    // An LQ310B run of `samples` samples a minute apart from `start`.
    fs::path Write(const std::string& name, int samples, std::uint32_t start)
    {
        // The image holds the header plus the sample bytes; the sample bytes follow the pattern i
        // * 7 % 200, so they are not all zero.
        RawRecord image(kRecordHeaderSize + samples * BytesPerSample(DeviceLQ310B));
        for (std::size_t i = kRecordHeaderSize; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 % 200);
        }
        RecordHeader h{};
        h.Magic = RecordMagic(DeviceLQ310B);
        // TestRec is the sample count the header announces; the truncation test compares it with
        // what the file really holds.
        h.Param.TestRec = static_cast<std::uint16_t>(samples);
        h.Param.Interval = 1;
        h.Param.IntervalUnit = 1;
        h.Param.StartTime = start;
        StoreHeader(image, h);
        const fs::path path = m_dir / name;
        EXPECT_TRUE(WriteRecordFile(DeviceLQ310B, image, path));
        return path;
    }

    ScopedEdition m_english{Edition::English};
};

TEST_F(StudyFilesTest, RepeatedContentCountsOnceAndKeepsALabel)
{
    const fs::path a = Write("a.LQRec", 5, 1387620000);
    // Starting one minute later gives b content of its own, so only the byte copy of a is a
    // duplicate.
    const fs::path b = Write("b.LQRec", 5, 1387620060);
    const fs::path copy = m_dir / "copy of a.LQRec";
    fs::copy_file(a, copy);
    const std::vector<StudyFile> files = {
        {a.string(), ""}, {b.string(), "Back"}, {copy.string(), "Door"}};
    const StudyFiles read = ReadStudyFiles(files);
    ASSERT_FALSE(read.Failed());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].label, "Door");
    EXPECT_EQ(read.records[1].label, "Back");
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0],
              "copy of a.LQRec holds the same record as a.LQRec; it is counted once.");
}

TEST_F(StudyFilesTest, TruncatedFileIsUsedWithItsWarning)
{
    const fs::path a = Write("a.LQRec", 10, 1387620000);
    // Header plus four whole samples plus one stray byte: the partial sample is dropped, giving 4
    // of the announced 10.
    fs::resize_file(a, kRecordHeaderSize + 4 * BytesPerSample(DeviceLQ310B) + 1);
    const std::vector<StudyFile> files = {{a.string(), ""}};
    const StudyFiles read = ReadStudyFiles(files);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].record.SampleCount(), 4);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0],
              "a.LQRec: The file is truncated: it announces 10 records but holds 4.");
}

TEST_F(StudyFilesTest, StopsAtAFileThatIsNoRecord)
{
    const fs::path a = Write("a.LQRec", 3, 1387620000);
    const fs::path junk = m_dir / "notes.txt";
    std::ofstream(junk) << "not a record at all, just some words";
    const std::vector<StudyFile> files = {
        {a.string(), ""}, {junk.string(), ""}, {(m_dir / "gone.LQRec").string(), ""}};
    const StudyFiles read = ReadStudyFiles(files);
    EXPECT_TRUE(read.Failed());
    EXPECT_EQ(read.failedPath, junk.string());
    EXPECT_EQ(read.error, RecordReadError::UnknownMagic);
}

} // namespace
