// The record session: one owner for a shown record, its remarks, its range
// and the figures and marks of that range.
#include "browser/RecordSession.h"

#include "model/RecordFile.h"
#include "tests/common/RecordFixture.h"
#include "tests/common/TestFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named from the prefix, for the record files it writes.
class RecordSessionTest : public TestFolderFixture
{
protected:
    RecordSessionTest() : TestFolderFixture("quorvel-session-") {}

    // A record file of model 1 with `samples` zero samples, ten seconds apart.
    fs::path WriteFile(const std::string& name, int samples)
    {
        // A zero-filled buffer of the header plus one block per sample. TestRec announces how many
        // samples the file claims to hold, and the truncation test depends on that count.
        RawRecord raw(
            kRecordHeaderSize + static_cast<std::size_t>(samples) * BytesPerSample(DeviceLQ310), 0);
        RecordHeader header{};
        header.Param.TestRec = static_cast<std::uint16_t>(samples);
        header.Param.Interval = 10;
        header.Param.StartTime = 1699990000;
        StoreHeader(raw, header);
        const fs::path path = m_dir / name;
        EXPECT_TRUE(WriteRecordFile(DeviceLQ310, raw, path));
        return path;
    }

    // Temperatures against a high limit of 8.0 ℃ and a low one of 0.0 ℃:
    // the first three samples are out, the last two within.
    static TestRecord CrossingRecord()
    {
        // With the limits set below, samples 0 and 2 (9.0 ℃) and sample 1 (-1.0 ℃) fall outside,
        // so three temperature cells get marked.
        TestRecord r =
            MakeRecord(DeviceLQ310, {Sample(9.0f, 50), Sample(-1.0f, 50), Sample(9.0f, 50),
                                     Sample(5.0f, 50), Sample(6.0f, 50)});
        r.Header.Param.AlarmHigh = 480;
        r.Header.Param.AlarmLow = 400;
        // The humidity limits take in the 50 % of every sample, so only temperature cells are
        // marked, as the count of 3 later checks.
        r.Header.Param.HumiAlarmLow = 0;
        r.Header.Param.HumiAlarmHigh = 1000;
        return r;
    }
};

TEST_F(RecordSessionTest, OpenShowsTheWholeFileAndAFailureKeepsWhatWasShownWithItsCause)
{
    RecordSession session;
    // An empty session has no record and zero figures, yet Marks() still returns an object that
    // can be dereferenced.
    EXPECT_FALSE(session.Loaded());
    EXPECT_EQ(session.Record(), nullptr);
    EXPECT_EQ(session.Stats().samples, 0);
    EXPECT_EQ(session.Marks()->MarkedCells(), 0);

    const fs::path run = WriteFile("run1.LQRec", 12);
    ASSERT_TRUE(session.Open(run));
    ASSERT_TRUE(session.Loaded());
    EXPECT_EQ(session.Record()->SampleCount(), 12);
    EXPECT_EQ(session.Path(), run.native());
    EXPECT_EQ(session.Browser().ShownRecords(), 12);
    EXPECT_EQ(session.Stats().samples, 12);
    EXPECT_TRUE(session.TruncationNote().empty());

    struct Case
    {
        const char* name;
        RecordReadError error;
    };
    // Four ways an open can fail: a path that does not exist, a directory, a two-byte file, and a
    // file with text where the header should be.
    fs::create_directory(m_dir / "folder.LQRec");
    std::ofstream(m_dir / "short.LQRec") << "ab";
    std::ofstream(m_dir / "text.LQRec") << "not a record";
    for (const Case& c : {Case{"missing.LQRec", RecordReadError::CannotOpen},
                          Case{"folder.LQRec", RecordReadError::IsDirectory},
                          Case{"short.LQRec", RecordReadError::TooShort},
                          Case{"text.LQRec", RecordReadError::UnknownMagic}}) {
        SCOPED_TRACE(c.name);
        // The result converts to false on failure, keeps the read error in read.error, and gives
        // the same reason text as RecordReadReason for that error.
        const RecordOpenResult failed = session.Open(m_dir / c.name);
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.read.error, c.error);
        EXPECT_EQ(failed.Reason(), RecordReadReason(c.error));
        EXPECT_FALSE(failed.Reason().empty());
        // A failed open leaves the path, record and figures of the last good open unchanged.
        EXPECT_EQ(session.Path(), run.native()) << "a failed open keeps the shown record";
        EXPECT_EQ(session.Record()->SampleCount(), 12);
        EXPECT_EQ(session.Stats().samples, 12);
    }
}

TEST_F(RecordSessionTest, AdoptDropsEveryRemarkOfThePreviousFile)
{
    const fs::path cut = WriteFile("cut.LQRec", 30);
    // Removing the last ten sample blocks leaves 20 of the 30 samples the header announces, which
    // is what the truncation note reports.
    fs::resize_file(cut, fs::file_size(cut) - 10 * BytesPerSample(DeviceLQ310));
    RecordSession session;
    ASSERT_TRUE(session.Open(cut));
    EXPECT_EQ(session.TruncationNote(),
              "The file is truncated: it announces 30 records but holds 20.");
    // Integrity is set for a path and takes effect only when that path is the one shown, as the
    // checks after Adopt show.
    session.SetIntegrity(cut.native(), RecordIntegrity::Modified);
    EXPECT_EQ(session.Integrity(), RecordIntegrity::Modified);
    session.SetExportPath((m_dir / "cut.xlsx").native());

    const fs::path fresh = m_dir / "fresh.LQRec";
    // Adopt puts an in-memory record in place of the opened file and clears the integrity, the
    // truncation note and the export path that belonged to it.
    session.Adopt(CrossingRecord(), fresh.native());
    EXPECT_EQ(session.Path(), fresh.native());
    EXPECT_EQ(session.Record()->SampleCount(), 5);
    EXPECT_EQ(session.Integrity(), RecordIntegrity::Unknown);
    EXPECT_TRUE(session.TruncationNote().empty());
    EXPECT_TRUE(session.ExportPath().empty());

    // The library's check of the earlier file may come in after the download.
    session.SetIntegrity(cut.native(), RecordIntegrity::Modified);
    EXPECT_EQ(session.Integrity(), RecordIntegrity::Unknown);
    session.SetIntegrity(fresh.native(), RecordIntegrity::Unchanged);
    EXPECT_EQ(session.Integrity(), RecordIntegrity::Unchanged);

    // Opening the same file again starts unchecked: its bytes may have changed since.
    ASSERT_TRUE(session.Open(cut));
    EXPECT_EQ(session.Integrity(), RecordIntegrity::Unknown);
}

TEST_F(RecordSessionTest, StatisticsAndMarksFollowTheRangeAndOutliveIt)
{
    RecordSession session;
    session.Adopt(CrossingRecord(), {});
    EXPECT_EQ(session.Stats().samples, 5);
    // Marks are handed out through a shared pointer, so this copy keeps the marks of the whole
    // record after the range changes.
    const std::shared_ptr<const LimitMarks> whole = session.Marks();
    EXPECT_EQ(whole->MarkedCells(), 3);
    const int temp = 2; // Record, Time, Temp(℃), ...
    ASSERT_NE(whole->At(1, temp), nullptr);
    // Row 1 holds the -1.0 ℃ sample, under the low limit, and its tip names that limit.
    EXPECT_EQ(whole->At(1, temp)->tip, "Out of the low limit (0.0℃)");

    // The last two samples only: within both limits.
    const std::int64_t start = session.Record()->Header.Param.StartTime;
    // The samples are a minute apart, so starting at start + 180 s skips samples 0 to 2 and leaves
    // the last two. With -1 as the end, the range runs to the end of the record, as the count of 2
    // checks.
    session.FillRecords(start + 3 * 60, -1);
    EXPECT_EQ(session.Browser().ShownRecords(), 2);
    EXPECT_EQ(session.Stats().samples, 2);
    EXPECT_EQ(session.Stats().from, start + 3 * 60);
    EXPECT_EQ(session.Marks()->MarkedCells(), 0);
    // Marks handed out for the earlier range stay whole for whoever holds them.
    EXPECT_EQ(whole->MarkedCells(), 3);
    EXPECT_EQ(whole->At(1, temp)->tip, "Out of the low limit (0.0℃)");

    // Several sessions, each with its own record and range.
    RecordSession other;
    // A second session computes its own figures, and the first keeps its two-sample range.
    other.Adopt(CrossingRecord(), {});
    EXPECT_EQ(other.Stats().samples, 5);
    EXPECT_EQ(session.Stats().samples, 2);
}

TEST_F(RecordSessionTest, StatsOptionsReachTheFigures)
{
    RecordSession session;
    session.Adopt(CrossingRecord(), {});
    const std::optional<double> mkt = session.Stats().channels.front().mkt;
    ASSERT_TRUE(mkt.has_value());
    // A different activation energy must change the mkt figure but not the sample count.
    session.SetStatsOptions({.activationEnergyKJ = 150});
    ASSERT_TRUE(session.Stats().channels.front().mkt.has_value());
    EXPECT_NE(*session.Stats().channels.front().mkt, *mkt);
    EXPECT_EQ(session.Stats().samples, 5);
}

} // namespace
