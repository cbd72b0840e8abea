// Renders the page with its chart zoomed in and two cursors set, with the
// list and trend and with the trend alone, to PNG files for a look by eye:
//   dataview_zoom_demo <folder> [zh]
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "model/Texts.h"
#include "tests/dataview/PageRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <string_view>

namespace {

// Builds a vertical wheel event at a widget-local point, with the global point mapped from it and
// angleDelta (0, angle), and delivers it with sendEvent, so the chart has handled it before the
// call returns.
void Wheel(CTrendWave& chart, QPoint at, int angle, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &event);
}

} // namespace

int main(int argc, char** argv)
{
    // The edition is chosen before QApplication is built: "zh" as the second argument gives
    // Chinese, and anything else or no argument gives English.
    const bool chinese = argc > 2 && std::string_view(argv[2]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    // The record goes in the system temp folder and is removed only after both images are saved.
    const std::filesystem::path recordPath =
        std::filesystem::temp_directory_path() / "quorvel-zoom-demo.LQRec";
    TestRecord record;
    // Model 1, 600 samples, one every 5 minutes, written through a real record file and decoded as
    // the window would read it.
    if (!WriteAndDecode(1, 600, recordPath, record, 5)) {
        std::fprintf(stderr, "cannot write a record\n");
        return 1;
    }
    // Two passes, each with a fresh view: the first with the list shown, the second with the trend
    // alone.
    for (const bool list : {true, false}) {
        CDataView view;
        view.resize(1400, 788);
        view.show();
        view.LoadRecord(record);
        // The check box is found by its object name, the number of CDataView::IdShowList. It is
        // clicked only when its state differs, so the change goes through the box's own click
        // handling.
        QCheckBox* listBox = view.findChild<QCheckBox*>(QString::number(CDataView::IdShowList));
        if (listBox->isChecked() != list) {
            listBox->click();
        }
        // Lets pending show and layout events run, so the plot geometry read next is the laid-out
        // one.
        QTest::qWait(30);
        CTrendWave& chart = *view.Chart();
        const ChartRect plot = chart.Chart().View().Geometry().plot;
        const QPoint middle((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
        // Five wheel steps of 120 each at the plot's centre, which zooms the chart in.
        Wheel(chart, middle, 5 * 120);
        const int first = chart.Chart().View().Scroll().firstVisible;
        const int count = chart.Chart().View().Scroll().visibleCount;
        const int y = middle.y();
        // A plain click sets the first cursor a quarter of the way through the visible samples,
        // and a shift-click sets the second at two thirds. For example, firstVisible 100 and
        // visibleCount 120 put them at samples 130 and 180.
        QTest::mouseClick(&chart, Qt::LeftButton, {},
                          QPoint(chart.Chart().View().SampleToX(first + count / 4), y));
        QTest::mouseClick(&chart, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(chart.Chart().View().SampleToX(first + count * 2 / 3), y));
        QTest::qWait(30);
        // For example "<folder>/zoom-cursors-trend-zh.png" for the trend-only pass in Chinese.
        const QString file = QStringLiteral("%1/zoom-cursors-%2%3.png")
                                 .arg(folder)
                                 .arg(list ? QStringLiteral("list") : QStringLiteral("trend"))
                                 .arg(chinese ? QStringLiteral("-zh") : QString());
        if (!view.grab().save(file)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
            return 1;
        }
    }
    std::filesystem::remove(recordPath);
    return 0;
}
