// Renders a three-channel chart, stacked and overlaid, and the Data View's chart of the
// crowded models with every channel shown, 1000 and 1600 pixels wide, to PNG files so the
// drawing can be checked by eye: chart_render_demo <folder> [zh]
#include "browser/ChartFeed.h"
#include "browser/RecordBrowser.h"
#include "chart/widgets/CTrendWave.h"
#include "model/Texts.h"
#include "tests/dataview/PageRecords.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// Fills 600 samples on three float channels and sets names, scales, limit lines and the time
// format. Refresh stays off until every setting is in place. SetDataSize has to come before any x
// value or sample value is written, because it fixes the channel count, sample count and types.
void Fill(CTrendWave& wave)
{
    constexpr int points = 600;
    const int types[3] = {ChartTypeFloat, ChartTypeFloat, ChartTypeFloat};
    wave.Chart().EnableRefresh(false);
    wave.Chart().SetTimeLabelLines(2);
    wave.Chart().SetDataSize(3, points, types);
    for (int i = 0; i < points; ++i) {
        // Successive x values are 60 apart from a fixed base. The time format set below turns them
        // into dates and times on the axis.
        wave.Chart().SetXValue(i, 1700000000 + 60 * i);
    }
    for (int c = 0; c < 3; ++c) {
        // SetValue takes no channel argument, so the selected channel is the one the inner loop
        // writes to.
        wave.Chart().SelectChannel(c);
        for (int i = 0; i < points; ++i) {
            const float t = static_cast<float>(i);
            // Each curve stays inside the Y range set for it below. For example, channel 0 swings
            // over 16 to 28 in its 10 to 40 scale, channel 1 over 35 to 75 in 0 to 100, and
            // channel 2 over 1002 to 1018 in 990 to 1030.
            const float v = c == 0   ? 22.0f + 6.0f * std::sin(t / 40.0f)
                            : c == 1 ? 55.0f + 20.0f * std::sin(t / 25.0f + 1.0f)
                                     : 1010.0f + 8.0f * std::cos(t / 60.0f);
            wave.Chart().SetValue(i, v);
        }
    }
    wave.Chart().SetChannelName(0, "Temp", "C");
    wave.Chart().SetChannelName(1, "Hum", "%RH");
    wave.Chart().SetChannelName(2, "Press", "hPa");
    // Index -1 names the time axis, which has no unit.
    wave.Chart().SetChannelName(-1, "Time", nullptr);
    wave.Chart().SetYRange(0, 10, 40);
    wave.Chart().SetYGridStep(0, 5);
    wave.Chart().SetYRange(1, 0, 100);
    wave.Chart().SetYGridStep(1, 20);
    wave.Chart().SetYRange(2, 990, 1030);
    wave.Chart().SetYGridStep(2, 10);
    wave.Chart().SetReadoutDecimals(0, 1);
    wave.Chart().SetReadoutDecimals(1, 1);
    wave.Chart().SetReadoutDecimals(2, 1);
    // Channel 0 gets two limit lines at 18 and 27, the first in blue and the second in red, each
    // with its own style number.
    const float limits[2] = {18.0f, 27.0f};
    const ChartColor colors[2] = {ChartRgb(0, 0, 255), ChartRgb(255, 0, 0)};
    const int styles[2] = {1, 4};
    wave.Chart().SetLimitLines(0, limits, colors, styles);
    wave.Chart().ShowLimitLines(0, true, true);
    wave.Chart().SetTimeFormat(true, "%m-%d-%y %H:%M:%S");
    wave.SetNodeTagSize(2);
    // The range covers all 600 samples, but only 150 of them show at once, with a grid line every
    // 30 samples, giving five intervals.
    wave.Chart().SetXRange(0, points - 1);
    wave.Chart().SetXSpan(150);
    wave.Chart().SetXGridStep(30);
    wave.Chart().SetDefaultYRange(0, 100);
    wave.SelectSample(60);
    wave.Chart().EnableRefresh(true);
}

// Processing events first lets pending paints reach the widget before it is grabbed. A false
// result makes main exit with 1.
bool Save(CTrendWave& wave, const QString& path)
{
    QApplication::processEvents();
    const bool ok = wave.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// One model's record as the Data View charts it, with every channel box checked.
bool RenderModel(int model, const QString& folder, bool chinese)
{
    // The record is written to a temporary file and decoded back into record.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "quorvel-chart-demo.LQRec";
    TestRecord record;
    if (!WriteAndDecode(model, 300, file, record)) {
        std::printf("FAILED to write a record of model %d\n", model);
        return false;
    }
    RecordBrowser browser;
    browser.LoadRecord(&record);
    // Every channel box is checked, so every display channel is charted.
    std::array<bool, kDisplayChannels> boxes{};
    boxes.fill(true);
    bool ok = true;
    // Four images come from each model: overlaid and stacked, each at 1000 and 1600 pixels wide.
    // The height is width*9/16-60, so 1000 gives 502 and 1600 gives 840.
    for (const bool stacked : {false, true}) {
        for (const int width : {1000, 1600}) {
            CTrendWave wave;
            wave.resize(width, width * 9 / 16 - 60);
            wave.show();
            SetUpChart(wave.Chart(), browser.Texts(), 1387620000);
            ApplyTrendFeed(wave.Chart(), browser.Feed(), browser.Channels(), boxes, 10);
            wave.SetStacked(stacked);
            // The pointer sits just right of sample 40's column, 30 pixels below the plot top, so
            // the image shows the chart with the pointer over it.
            QTest::mouseMove(&wave, QPoint(wave.Chart().View().SampleToX(40) + 1,
                                           wave.Chart().View().Geometry().plot.top + 30));
            // Save is called before `&& ok`, so every image is still attempted after a failure. A
            // name looks like model5-stacked-1000-zh.png.
            ok = Save(wave,
                      QStringLiteral("%1/model%2-%3-%4%5.png")
                          .arg(folder)
                          .arg(model)
                          .arg(stacked ? QStringLiteral("stacked") : QStringLiteral("overlaid"))
                          .arg(width)
                          .arg(chinese ? QStringLiteral("-zh") : QString())) &&
                 ok;
        }
    }
    std::filesystem::remove(file);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The edition is chosen from the optional second argument before any chart is built.
    const bool chinese = argc > 2 && std::string_view(argv[2]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    QApplication app(argc, argv);
    // Without a folder argument, images go to the system temp folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    CTrendWave wave;
    wave.resize(900, 520);
    wave.show();
    Fill(wave);
    bool ok = true;
    wave.SetStacked(true);
    QTest::mouseMove(&wave, QPoint(wave.Chart().View().SampleToX(100) + 1,
                                   wave.Chart().View().Geometry().panes[1].top + 20));
    ok = Save(wave, folder + "/chart-stacked.png") && ok;
    wave.SetStacked(false);
    // The second image is overlaid with two scales, SetScaleChannel pairing 0 with 0 and 1 with 2.
    // The third image shows the same view with one shared scale.
    wave.Chart().SetDualScale(true);
    wave.Chart().SetScaleChannel(0, 0);
    wave.Chart().SetScaleChannel(1, 2);
    QTest::mouseMove(&wave, QPoint(wave.Chart().View().SampleToX(90) + 1,
                                   wave.Chart().View().Geometry().plot.top + 40));
    ok = Save(wave, folder + "/chart-overlaid.png") && ok;
    wave.Chart().SetDualScale(false);
    ok = Save(wave, folder + "/chart-overlaid-shared.png") && ok;
    for (const int model : {5, 6, 7}) {
        ok = RenderModel(model, folder, chinese) && ok;
    }
    // Exit code 1 if any record or image failed.
    return ok ? 0 : 1;
}
