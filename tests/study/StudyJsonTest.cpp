/*
 * Tests the export forms of a computed study: StudyToJson's whole text, StudyCsv's quoting and
 * line ends, the logger and summary tables in both editions, and ParseStudyTime for times the user
 * types. Logger builds an LQ310B study record with a chosen start, serial and samples. Scoped
 * guards fix the time zone and edition, so formatted times and texts compare exactly.
 */
#include "study/StudyJson.h"

#include "study/StudyTable.h"
#include "tests/common/RecordFixture.h"
#include "tests/common/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Builds a study record from MakeRecord's samples, with the given start time and the serial "SN7".
StudyRecord Logger(std::string file, std::string label, std::uint32_t start,
                   std::initializer_list<TestSample> samples)
{
    TestRecord r = MakeRecord(DeviceLQ310B, samples);
    r.Header.Param.StartTime = start;
    const char serial[] = "SN7";
    // Copying std::end(serial) includes the terminating null, so SerialNo holds a terminated
    // "SN7".
    std::copy(std::begin(serial), std::end(serial), r.Header.Param.SerialNo);
    return {std::move(file), std::move(label), std::move(r)};
}

TEST(StudyJsonTest, WholeShapeWithNullsAndAwkwardLabels)
{
    // In UTC the times print with the +00:00 offset seen below.
    ScopedTimeZone utc("UTC");
    // 2013-12-21 10:00:00 UTC and one minute later.
    const std::vector<StudyRecord> records = {
        Logger("/r/a.LQRec", "Tür \"3\", oben\\links", 1387620000, {Sample(2), Sample(4)}),
        Logger("/r/b.LQRec", "", 1387620060, {Sample(5)})};
    StudyOptions options;
    options.high = 5;
    // The overlap is the single instant 10:01, so a counts only its 4. With one sample sd is null,
    // no low limit makes low figures null, and b's 5 sits on the high limit, giving 60 seconds
    // high.
    const Study study = *ComputeStudy(records, options).study;
    EXPECT_EQ(
        StudyToJson(study),
        R"({"channel": "Temp", "unit": "℃", "from": "2013-12-21T10:01:00+00:00", )"
        R"("to": "2013-12-21T10:01:00+00:00", "limits": {"low": null, "high": 5.0}, "loggers": [)"
        R"({"label": "Tür \"3\", oben\\links", "file": "/r/a.LQRec", "model": "LQ310B", )"
        R"("serial": "SN7", "count": 1, "min": 4.0, "min_time": "2013-12-21T10:01:00+00:00", )"
        R"("max": 4.0, "max_time": "2013-12-21T10:01:00+00:00", "mean": 4.0, "sd": null, )"
        R"("mkt": 4.0, "seconds_low": null, "seconds_high": 0}, )"
        R"({"label": "b.LQRec", "file": "/r/b.LQRec", "model": "LQ310B", "serial": "SN7", )"
        R"("count": 1, "min": 5.0, "min_time": "2013-12-21T10:01:00+00:00", "max": 5.0, )"
        R"("max_time": "2013-12-21T10:01:00+00:00", "mean": 5.0, "sd": null, "mkt": 5.0, )"
        R"("seconds_low": null, "seconds_high": 60}], )"
        R"("summary": {"hot": {"label": "b.LQRec", "value": 5.0, "time": "2013-12-21T10:01:00+00:00"}, )"
        R"("cold": {"label": "Tür \"3\", oben\\links", "value": 4.0, "time": "2013-12-21T10:01:00+00:00"}, )"
        R"("warmest_mean": {"label": "b.LQRec", "value": 5.0}, )"
        R"("coolest_mean": {"label": "Tür \"3\", oben\\links", "value": 4.0}, "uniformity": 1.0, )"
        R"("max_spread": {"value": 1.0, "time": "2013-12-21T10:01:00+00:00"}, )"
        R"("least_stable": null, "pass": false}})");
}

// Labels containing a comma or quote are wrapped in double quotes with inner quotes doubled, the
// File column shows only the file name, and a blank line separates the Summary section.
TEST(StudyJsonTest, CsvQuotesLabelsWholeAndEndsLinesInCrLf)
{
    ScopedTimeZone utc("UTC");
    ScopedEdition english(Edition::English);
    const std::vector<StudyRecord> records = {
        Logger("/r/a.LQRec", "Tür \"3\", oben", 1387620000, {Sample(2), Sample(4)}),
        Logger("/r/b.LQRec", "冷库,北", 1387620000, {Sample(5), Sample(3)})};
    const std::string csv = StudyCsv(*ComputeStudy(records, {}).study);
    // rfind with position 0 succeeds only at the start, so this checks the CSV begins with the
    // header row.
    EXPECT_EQ(csv.rfind("Position,File,Model,Serial,Count,Min (time),", 0), 0u) << csv;
    EXPECT_NE(csv.find("\r\n\"Tür \"\"3\"\", oben\",a.LQRec,LQ310B,SN7,2,"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n\"冷库,北\",b.LQRec,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n\r\nSummary,Value\r\n"), std::string::npos) << csv;
    // Every newline must follow a carriage return, so no bare LF line ends slip in.
    for (std::size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1)) {
        EXPECT_EQ(csv[at - 1], '\r');
    }
}

TEST(StudyJsonTest, TablesInBothEditions)
{
    ScopedTimeZone utc("UTC");
    const std::vector<StudyRecord> records = {
        Logger("/r/a.LQRec", "A", 1387620000, {Sample(2), Sample(4)}),
        Logger("/r/b.LQRec", "B", 1387620000, {Sample(5), Sample(3)})};
    StudyOptions options;
    options.low = 2;
    // Both loggers cover T0 and T0+60, so a's means are (2+4)/2 = 3 and b's (5+3)/2 = 4.
    const Study study = *ComputeStudy(records, options).study;
    {
        ScopedEdition english(Edition::English);
        const StatsTable loggers = BuildLoggerTable(study);
        ASSERT_EQ(loggers.rows.size(), 2u);
        EXPECT_EQ(loggers.header.size(), loggers.rows[0].size());
        // Column 5 holds the minimum with its time: A's 2 at the start.
        EXPECT_EQ(loggers.rows[0][5], "2.0 at 2013-12-21 10:00:00");
        EXPECT_EQ(loggers.rows[0].back(), "cold");
        EXPECT_EQ(loggers.rows[1].back(), "hot");
        const StatsTable summary = BuildSummaryTable(study);
        EXPECT_EQ(summary.rows.back()[1], "FAIL");
        EXPECT_EQ(summary.rows[4][1], "1.00"); // means 3 and 4, one digit more than the cells
        EXPECT_EQ(StudyLimitsLine(study), "Limits: low 2.0, high -");
    }
    // The English guard has gone out of scope; the same study now yields the Chinese texts.
    ScopedEdition chinese(Edition::Chinese);
    EXPECT_EQ(BuildSummaryTable(study).rows.back()[1], "不合格");
    EXPECT_EQ(BuildLoggerTable(study).rows[1].back(), "最热");
}

} // namespace

#include "study/StudyTime.h"

namespace {

// ParseStudyTime reads the time in the current zone. A bare date gives midnight, or 23:59:59
// (midnight + 86399) with endOfDay. 10:30 is 37800 seconds even with endOfDay, and a T separator
// with seconds is accepted. An invalid date, hour 24, an hour without minutes or a day-first date
// give nullopt.
TEST(StudyTimeTest, FormsTheUserTypes)
{
    ScopedTimeZone berlin("Europe/Berlin");
    const std::int64_t midnight = 1387580400; // 2013-12-21 00:00:00 +01:00
    struct Case
    {
        const char* text;
        bool endOfDay;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"2013-12-21", false, midnight},
        {"2013-12-21", true, midnight + 86399},
        {"2013-12-21 10:30", true, midnight + 37800},
        {"2013-12-21T10:30:07", false, midnight + 37807},
        {"2013-02-29", false, std::nullopt},
        {"2013-12-21 24:00", false, std::nullopt},
        {"2013-12-21 10", false, std::nullopt},
        {"21.12.2013", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseStudyTime(c.text, c.endOfDay), c.expected);
    }
}

} // namespace
