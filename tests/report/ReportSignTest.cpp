// What a quality manager signs: every figure whole, a verdict against the
// limits in force, marked samples, scales that hold what they plot, and
// crafted records that still give a whole report.
#include "analysis/RunStats.h"
#include "browser/RecordSession.h"
#include "chart/TrendChart.h"
#include "model/Texts.h"
#include "report/ChartImage.h"
#include "report/ReportChart.h"
#include "report/ReportContent.h"
#include "report/ReportPdf.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/FileContents.h"
#include "tests/common/TestFolder.h"
#include "tests/common/UtcQtApplication.h"
#include "tests/report/ReportRecords.h"

#include <QImage>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Registers the Qt application environment for the whole test program, before any test runs, so
// tests that build charts and images in process have an application. The pointer exists only to
// force the registration during static initialisation.
[[maybe_unused]] const ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new UtcQtApplicationEnvironment);

// Runs of white space as one blank: a table's columns and a wrapped line
// read back with any amount of it.
std::string Collapsed(const std::string& text)
{
    // Leading white space is dropped because out is still empty, and any inner run becomes one
    // blank: "a \n\t b" gives "a b". Trailing white space leaves at most one blank.
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Removes every white-space character, so a long word wrapped over several lines and padded by the
// layout reads back joined.
std::string WithoutSpace(const std::string& text)
{
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
    return out;
}

// pdftotext shows elided text as either the ellipsis character or three dots; neither may appear
// anywhere in a report.
void ExpectNothingCut(const std::string& text)
{
    EXPECT_EQ(text.find("…"), std::string::npos);
    EXPECT_EQ(text.find("..."), std::string::npos);
}

class ReportSignTest : public TestFolderFixture
{
protected:
    ReportSignTest() : TestFolderFixture("quorvel-report-sign-") {}
    // The tests switch the edition with SetEdition. Restoring English here keeps a test that stops
    // midway under Chinese from changing the tests after it.
    void TearDown() override
    {
        SetEdition(Edition::English);
        TestFolderFixture::TearDown();
    }

    fs::path Record(int model, int samples, std::u16string_view name = u"Run A")
    {
        return WriteReportRecord(m_dir / ("model" + std::to_string(model) + ".LQRec"), model,
                                 samples, name);
    }

    static std::string PdfText(const fs::path& pdf, int page = 0)
    {
        const std::string pages =
            page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
        return CommandOutput("pdftotext -layout" + pages + " '" + pdf.string() + "' - 2>/dev/null");
    }

    // The CLI's report in UTC, as the test program's own times are.
    static CliResult Report(const fs::path& record, const fs::path& pdf,
                            std::vector<std::string> options = {}, const char* edition = "en")
    {
        // --edition must come before the subcommand, and extra options follow the output path.
        // TZ=UTC makes the PDF's times match those the in-process session computes under the UTC
        // application environment.
        std::vector<std::string> args{"--edition",     edition, "report",
                                      record.string(), "-o",    pdf.string()};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(args, {"TZ=UTC"});
    }

    static ReportContent ContentOf(const RecordSession& session)
    {
        // An empty ReportSource leaves the file details unset. The comparisons made here use only
        // the tables and the verdict.
        return BuildReportContent(session.Browser(), session.Stats(), ReportSource{});
    }
};

TEST_F(ReportSignTest, EveryModelInBothEditionsPrintsEveryFigureWhole)
{
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        for (int model = 1; model <= 7; ++model) {
            SCOPED_TRACE(std::to_string(model) + (edition == Edition::Chinese ? " zh" : " en"));
            const fs::path record = Record(model, 120);
            const fs::path pdf = m_dir / "report.pdf";
            // The CLI refuses an existing output without --force, so the previous iteration's PDF
            // is removed first.
            fs::remove(pdf);
            const CliResult r =
                Report(record, pdf, {"--with-samples"}, edition == Edition::Chinese ? "zh" : "en");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string text = PdfText(pdf);
            ExpectNothingCut(text);

            SetEdition(edition);
            RecordSession session;
            ASSERT_TRUE(session.Open(record));
            const ReportContent content = ContentOf(session);
            // Switching back at once keeps the rest of the iteration in English. TearDown covers
            // the early return from the ASSERT above.
            SetEdition(Edition::English);
            const std::string collapsed = Collapsed(text);
            // The verdict is compared after collapsing white space, because the PDF may wrap it
            // over several lines.
            EXPECT_NE(collapsed.find(content.verdictText), std::string::npos);
            std::vector<std::string> pages;
            // Pages are read one by one until a page has neither footer ("Made " in English, 生成于
            // in Chinese). Past the last page pdftotext yields no text, which ends the loop.
            for (int page = 1;; ++page) {
                const std::string one = PdfText(pdf, page);
                if (one.find("Made ") == std::string::npos &&
                    one.find("生成于") == std::string::npos) {
                    break;
                }
                pages.push_back(Collapsed(one));
            }
            // Joins a row's cells with single blanks, the way a collapsed table line reads. It
            // returns the index of the first page containing that line, or -1 when no page does.
            auto pageOf = [&pages](const std::vector<std::string>& row) {
                std::string line;
                for (const std::string& cell : row) {
                    line += (line.empty() ? "" : " ") + Collapsed(cell);
                }
                for (std::size_t p = 0; p < pages.size(); ++p) {
                    if (pages[p].find(line) != std::string::npos) {
                        return static_cast<int>(p);
                    }
                }
                return -1;
            };
            // Every cell of the statistics, excursions and verdict tables must appear somewhere in
            // the text, whatever its page.
            for (const ReportTable* table :
                 {&content.statistics, &content.excursions, &content.verdictTable}) {
                for (const std::vector<std::string>& row : table->rows) {
                    for (const std::string& cell : row) {
                        EXPECT_NE(collapsed.find(Collapsed(cell)), std::string::npos) << cell;
                    }
                }
                // A table never breaks before its third row.
                if (!table->rows.empty()) {
                    EXPECT_GE(pageOf(table->rows[0]), 0);
                }
                // min(3, size) limits the check to rows 1 and 2. A table with a single row checks
                // nothing here.
                for (std::size_t k = 1; k < std::min<std::size_t>(3, table->rows.size()); ++k) {
                    EXPECT_EQ(pageOf(table->rows[k]), pageOf(table->rows[0])) << k;
                }
            }
        }
    }
}

TEST_F(ReportSignTest, NoTwoWordsOnAPageOverlapNotEvenInASevenCurveLegend)
{
    struct Box
    {
        double x0, y0, x1, y1;
        std::string text;
    };
    // Matches each word element of the -bbox output, capturing its four coordinates and the word
    // itself.
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (const char* edition : {"en", "zh"}) {
        // Model 5 has seven panes, as the chart-image test below notes, which gives the
        // seven-curve legend of this test's name.
        for (const int model : {1, 5, 7}) {
            SCOPED_TRACE(std::to_string(model) + " " + edition);
            const fs::path pdf = m_dir / "words.pdf";
            fs::remove(pdf);
            ASSERT_EQ(Report(Record(model, 150), pdf, {}, edition).exitCode, 0);
            const std::string html =
                CommandOutput("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
            std::size_t start = 0;
            int pages = 0;
            // The output is cut at each "<page " tag. When a closing tag is missing, find returns
            // npos and min clamps the end to the string's size, so the last page runs to the end.
            while ((start = html.find("<page ", start)) != std::string::npos) {
                const std::size_t end = std::min(html.find("</page>", start), html.size());
                const std::string page = html.substr(start, end - start);
                start = end;
                ++pages;
                std::vector<Box> boxes;
                for (auto it = std::sregex_iterator(page.begin(), page.end(), word);
                     it != std::sregex_iterator(); ++it) {
                    boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                     std::stod((*it)[4]), (*it)[5]});
                }
                // Requiring more than ten words guards against a page that parsed to nothing,
                // which would pass the overlap check vacuously.
                ASSERT_GT(boxes.size(), 10u);
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                        const Box& a = boxes[i];
                        const Box& b = boxes[j];
                        // Boxes overlap only when their intersection exceeds 0.5 pt in both
                        // directions. For example, a.x1 = 100.3 and b.x0 = 100.0 share 0.3 pt,
                        // which counts as touching, not overlapping.
                        const bool overlap = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5 &&
                                             std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5;
                        EXPECT_FALSE(overlap)
                            << "page " << pages << ": " << a.text << " / " << b.text;
                    }
                }
            }
            EXPECT_GT(pages, 0);
        }
    }
}

TEST_F(ReportSignTest, TheVerdictIsPassOnlyWhenEveryLimitHeld)
{
    // Builds a limit with only its event count set; all other fields keep their defaults.
    auto limit = [](int events) {
        LimitStats l;
        l.events = events;
        return l;
    };
    auto channel = [](std::vector<LimitStats> limits) {
        ChannelStats c;
        c.limits = std::move(limits);
        return c;
    };
    // The cases give the order of verdicts. 0 samples gives NoSamples. Channels with no limits
    // give NoLimits. All limits at 0 events give Pass. A single event anywhere gives Fail, here on
    // the second limit of the second channel.
    struct Case
    {
        const char* what;
        int samples;
        std::vector<ChannelStats> channels;
        ReportVerdict verdict;
    } cases[] = {
        {"empty range", 0, {}, ReportVerdict::NoSamples},
        {"no limit", 10, {channel({}), channel({})}, ReportVerdict::NoLimits},
        {"all held", 10, {channel({limit(0), limit(0)}), channel({limit(0)})}, ReportVerdict::Pass},
        {"one excursion",
         10,
         {channel({limit(0)}), channel({limit(0), limit(1)})},
         ReportVerdict::Fail},
    };
    for (const Case& c : cases) {
        RunStats stats;
        stats.samples = c.samples;
        stats.channels = c.channels;
        EXPECT_EQ(VerdictOf(stats), c.verdict) << c.what;
    }
}

TEST_F(ReportSignTest, GivenLimitsReplaceTheRecordsInTheVerdictAndTheTables)
{
    // With the record's own alarm limits this 120-sample run fails, as the first case checks.
    const fs::path record = Record(1, 120);
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        const char* verdict;
        bool given;
    } cases[] = {
        {"the record's limits", {}, "FAIL", false},
        {"wide limits by name and place, case ignored",
         {"--low", "Temp=-1000", "--high", "temp=1000", "--low", "2=-1", "--high", "HUMI=1000"},
         "PASS",
         true},
        {"one channel widened, the other still out",
         {"--low", "Temp=-1000", "--high", "Temp=1000"},
         "FAIL",
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pdf = m_dir / ("verdict" + std::to_string(++n) + ".pdf");
        const CliResult r = Report(record, pdf, c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string cover = Collapsed(PdfText(pdf, 1));
        EXPECT_NE(cover.find(std::string("Verdict ") + c.verdict), std::string::npos) << cover;
        // Given limits are marked in both a table row and the verdict sentence. Each mark must
        // appear exactly when options were given.
        EXPECT_EQ(cover.find("(given for this report)") != std::string::npos, c.given);
        EXPECT_EQ(cover.find("the limits given for this report") != std::string::npos, c.given);
    }
    // verdict2.pdf comes from the second case, where both channels were widened.
    const std::string widened = Collapsed(PdfText(m_dir / "verdict2.pdf"));
    EXPECT_NE(widened.find("Temp(℃) high limit 1000.0 (given for this report) within limits"),
              std::string::npos)
        << widened;
}

TEST_F(ReportSignTest, ABadLimitOptionExitsTwoAndSaysWhy)
{
    const fs::path record = Record(1, 20);
    const fs::path pdf = m_dir / "out.pdf";
    // Malformed values exit 2 and the option is quoted back in the message. These are: no =, an
    // empty name, an empty value, a word, trailing letters, nan, and 1e999, which overflows a
    // double. An unknown channel name instead gets the list of channels.
    struct Case
    {
        std::vector<std::string> options;
        const char* said; // part of the message
    } cases[] = {
        {{"--low", "Temp"}, "Temp: give a limit as CHANNEL=VALUE"},
        {{"--low", "=5"}, "=5: give a limit"},
        {{"--high", "Temp="}, "Temp=: give a limit"},
        {{"--high", "Temp=warm"}, "Temp=warm: give a limit"},
        {{"--high", "Temp=12abc"}, "Temp=12abc: give a limit"},
        {{"--high", "Temp=nan"}, "Temp=nan: give a limit"},
        {{"--high", "Temp=1e999"}, "Temp=1e999: give a limit"},
        {{"--low", "Pressure=5"}, "no channel Pressure; its channels are Temp, Humi"},
        {{"--low", "9=5"}, "no channel 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        const CliResult r = Report(record, pdf, c.options);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Argument errors are caught before any output file is created.
        EXPECT_FALSE(fs::exists(pdf));
    }
}

TEST_F(ReportSignTest, TheSampleListMarksEveryOutOfLimitRowAndNoOther)
{
    // Limits that some samples keep and some pass: up to 200 ℃ and 200 %RH.
    const fs::path record =
        WriteReportRecord(m_dir / "marks.LQRec", 1, 200, u"Run A", [](RecordHeader& h) {
            h.Param.AlarmLow = 0;
            h.Param.AlarmHigh = 2400;
            h.Param.HumiAlarmLow = 0;
            h.Param.HumiAlarmHigh = 2000;
        });
    const fs::path pdf = m_dir / "samples.pdf";
    ASSERT_EQ(Report(record, pdf, {"--with-samples"}).exitCode, 0);

    RecordSession session;
    ASSERT_TRUE(session.Open(record));
    // Marks come from the in-process session. A row counts as marked when any of its columns has a
    // mark index of 0 or more.
    const std::shared_ptr<const LimitMarks> marks = session.Marks();
    const int columns = session.Browser().Data().ColumnCount();
    std::vector<bool> marked;
    for (int row = 0; row < session.Browser().Data().RowCount(); ++row) {
        bool any = false;
        for (int c = 0; c < columns; ++c) {
            any = any || marks->IndexAt(row, c) >= 0;
        }
        marked.push_back(any);
    }
    // Both counts must be positive; otherwise the line check below could pass by marking every row
    // or none.
    ASSERT_GT(std::count(marked.begin(), marked.end(), true), 0);
    ASSERT_GT(std::count(marked.begin(), marked.end(), false), 0);

    const std::regex sample(R"(^\s*(\d+)\s+\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    // A printed mark is a channel name, ≤ or ≥, and a value with one decimal.
    const std::regex mark(R"((Temp|Humi)(≤|≥)-?\d+\.\d)");
    std::istringstream lines(PdfText(pdf));
    int seen = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, sample)) {
            // List numbers are 1-based, while the model's rows are 0-based.
            const int row = std::stoi(m[1]) - 1;
            ASSERT_LT(row, static_cast<int>(marked.size()));
            EXPECT_EQ(std::regex_search(line, mark), marked[static_cast<std::size_t>(row)]) << line;
            ++seen;
        }
    }
    // All 200 rows must be printed, so that every row's mark is checked.
    EXPECT_EQ(seen, 200);
}

TEST_F(ReportSignTest, AnEmptyRangeSaysItHoldsNoSamples)
{
    const fs::path record = Record(1, 30);
    RecordSession session;
    ASSERT_TRUE(session.Open(record));
    // A start time after the run leaves the selected range empty, as the next assert confirms.
    session.FillRecords(1900000000, -1); // after the run
    ASSERT_EQ(session.Stats().samples, 0);
    // The PDF is written in process through WriteReportPdf, because the CLI refuses an empty range
    // with exit code 3.
    ReportRequest request;
    request.session = &session;
    request.withSamples = true;
    const fs::path pdf = m_dir / "empty.pdf";
    ASSERT_TRUE(WriteReportPdf(pdf, request).Ok());
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("The range holds no samples."), std::string::npos) << text;
    // With no samples, neither the no-limit text nor a PASS or FAIL verdict may appear.
    EXPECT_EQ(text.find("No alarm limit applies"), std::string::npos);
    EXPECT_EQ(text.find("PASS"), std::string::npos);
    EXPECT_EQ(text.find("FAIL"), std::string::npos);
}

TEST_F(ReportSignTest, EachPanesScaleHoldsEveryPlottedValueAndEveryLimit)
{
    for (int model = 1; model <= 7; ++model) {
        for (const bool farLimits : {false, true}) {
            SCOPED_TRACE(std::to_string(model) + (farLimits ? " far limits" : ""));
            StatsOptions options;
            if (farLimits) {
                // These limits sit far from the data, so the pane scale must stretch to reach the
                // limit lines, not just the plotted values.
                options.limits = {{DisplayTemp, LimitKind::High, 500},
                                  {DisplayTemp, LimitKind::Low, -300},
                                  {DisplayDewPoint, LimitKind::Low, -80}};
            }
            RecordSession session(options);
            ASSERT_TRUE(session.Open(Record(model, 150)));
            TrendChart chart;
            std::array<bool, kDisplayChannels> boxes;
            // Every display channel is switched on, so every pane gets its scale checked.
            boxes.fill(true);
            FillChart(chart, session.Browser(), session.Stats(), boxes, true, 1000, 700);
            const TrendModel& m = chart.Model();
            EXPECT_FALSE(m.Appearance().readout) << "no cursor read-out on paper";
            EXPECT_EQ(m.Appearance().plotBk, ChartRgb(255, 255, 255));
            const TrendFeed& feed = session.Browser().Feed();
            int checked = 0;
            for (int c = 0; c < m.ChannelCount(); ++c) {
                const ChartChannel& channel = m.Channel(c);
                // Hidden channels have no pane to check. checked counts the visible ones and must
                // end above 0.
                if (!channel.visible) {
                    continue;
                }
                ++checked;
                // feed.values uses the same channel index as the chart model's channels.
                for (const float v : feed.values[static_cast<std::size_t>(c)]) {
                    EXPECT_GE(v, channel.yMin) << "channel " << c;
                    EXPECT_LE(v, channel.yMax) << "channel " << c;
                }
                for (const ChartLimitLine& line : channel.limits) {
                    if (line.shown) {
                        EXPECT_GE(line.value, channel.yMin) << "channel " << c;
                        EXPECT_LE(line.value, channel.yMax) << "channel " << c;
                    }
                }
            }
            EXPECT_GT(checked, 0);
        }
    }
}

TEST_F(ReportSignTest, ChartImagesAreWhiteAndGrowSoEveryPaneHoldsItsTitle)
{
    RecordSession session;
    ASSERT_TRUE(session.Open(Record(5, 150))); // seven panes
    ChartImageRequest request;
    request.session = &session;
    request.title = "LQ4720";
    const fs::path png = m_dir / "chart.png";
    ASSERT_TRUE(SaveChartImage(png, ChartImageKind::Png, request));
    const QImage image(QString::fromStdString(png.string()));
    // The width stays as requested while the height grows past the requested height, so every pane
    // has room for its title.
    EXPECT_EQ(image.width(), request.width);
    EXPECT_GT(image.height(), request.height) << "seven titled panes need more than 760 pixels";
    // The paper around the plot and in it: no grey surround, no black plot.
    for (const QPoint at :
         {QPoint(image.width() - 3, image.height() / 2), QPoint(image.width() - 3, 40),
          QPoint(image.width() / 2, image.height() - 3)}) {
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 40 ? 1 : 0;
        }
    }
    // Pixels with a grey level below 40 must cover under a twentieth of the image. A 1000 × 800
    // image, for example, may hold fewer than 40,000 of them.
    EXPECT_LT(dark, image.width() * image.height() / 20) << "a white chart, not a black one";
}

TEST_F(ReportSignTest, PaneScalesAreRoundAndHoldTheirRange)
{
    // The ranges include negative spans, zero-width ranges at 5 and at 0, narrow decimals, a wide
    // span, a span of 1 at a million and a tiny span around 0.
    const std::pair<double, double> ranges[] = {{-13.9, -12.0}, {5, 5},      {0, 0},
                                                {1.181, 1.221}, {-40, 125},  {1e6, 1e6 + 1},
                                                {-1e-3, 1e-3},  {400, 5000}, {101.07, 101.57}};
    for (const auto& [lo, hi] : ranges) {
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        const PaneScale s = PaneScaleFor(lo, hi, 5);
        // The bounds are compared as float, so rounding in a double's last digits cannot fail a
        // scale that does hold its range.
        EXPECT_LE(static_cast<float>(s.min), static_cast<float>(lo));
        EXPECT_GE(static_cast<float>(s.max), static_cast<float>(hi));
        ASSERT_GT(s.step, 0);
        // The span must be a whole number of steps, within 1e-6, and at most 12 of them. For
        // example, min -14, max -12 and step 0.5 give 4 steps.
        const double steps = (s.max - s.min) / s.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
        EXPECT_LE(steps, 12);
    }
}

TEST_F(ReportSignTest, CraftedRecordsGiveAWholeReport)
{
    struct Case
    {
        const char* what;
        std::u16string name;
        void (*edit)(RecordHeader&);
        int samples;
    } cases[] = {
        {"huge count", u"Run A", [](RecordHeader& h) { h.Param.TotalRec = 65535; }, 40},
        {"zero interval", u"Run A", [](RecordHeader& h) { h.Param.Interval = 0; }, 40},
        {"1970", u"Run A",
         [](RecordHeader& h) {
             h.Param.StartTime = 0;
             h.DownloadTime = 0;
         },
         40},
        {"2038", u"Run A", [](RecordHeader& h) { h.Param.StartTime = 2147480000u; }, 40},
        {"2106", u"Run A", [](RecordHeader& h) { h.Param.StartTime = 4294960000u; }, 40},
        {"control characters", u"a\x1b[31mb\nc\td\x7f", [](RecordHeader&) {}, 40},
        {"right to left", u"שלום עולם مرحبا", [](RecordHeader&) {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same crafted.LQRec path.
        const fs::path record =
            WriteReportRecord(m_dir / "crafted.LQRec", 1, c.samples, c.name, c.edit);
        if (std::string(c.what) == "huge count") {
            // The header announces 65535 samples; the file holds 40.
            std::fstream file(record, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(8 + 75);
            file.put('\xff').put('\xff');
        }
        const fs::path pdf = m_dir / "crafted.pdf";
        // The output is removed first, since the CLI refuses to overwrite an existing file.
        fs::remove(pdf);
        const CliResult r = Report(record, pdf, {"--with-samples"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = PdfText(pdf);
        ExpectNothingCut(text);
        EXPECT_NE(text.find("Reviewed by"), std::string::npos);
    }

    // A file name of 10,000 characters, no blank in it, wraps whole.
    RecordSession session;
    ASSERT_TRUE(session.Open(Record(5, 60)));
    ReportRequest request;
    request.session = &session;
    // 5,000 + 1 + 4,999 characters with no blank and one CJK character, so the name offers no word
    // break anywhere.
    request.source.fileName = std::string(5000, 'n') + "名" + std::string(4999, 'm');
    const fs::path pdf = m_dir / "long.pdf";
    ASSERT_TRUE(WriteReportPdf(pdf, request).Ok());
    const std::string text = PdfText(pdf);
    ExpectNothingCut(text);
    // The name runs over a page: its lines without the footers between them.
    std::istringstream lines(text);
    std::string body;
    for (std::string line; std::getline(lines, line);) {
        // Footer lines, recognised by "Made ", sit between the name's pieces at each page break
        // and are left out before joining.
        if (line.find("Made ") == std::string::npos) {
            body += line;
        }
    }
    // With all white space removed, the joined body must hold the whole name in one piece.
    EXPECT_NE(WithoutSpace(body).find(request.source.fileName), std::string::npos);
}

} // namespace
