// Renders the Study window (overlay and envelope) to PNG files and writes
// the study report as a PDF, for a look by eye:
//   study_render_demo <folder> [loggers] [zh]
#include "model/Texts.h"
#include "study/widgets/StudyChartWidget.h"
#include "study/widgets/StudyView.h"
#include "tests/study/StudyRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <string>

// Writes `loggers` synthetic record files into <folder>/records, opens them in a StudyView, and
// saves overlay, zoomed and envelope screenshots plus the PDF report; it exits with 2 on a usage
// error and 1 when opening or saving fails.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: study_render_demo <folder> [loggers] [zh]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const bool chinese = argc > 3 && std::string(argv[3]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    // Without a second argument three loggers are written.
    const int loggers = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const std::filesystem::path records = std::filesystem::path(argv[1]) / "records";
    std::filesystem::create_directories(records);
    QStringList paths;
    for (int i = 0; i < loggers; ++i) {
        const auto path = records / ("logger" + std::to_string(i + 1) + ".LQRec");
        // Starts a little apart, one in ℉, offsets spread over a few degrees.
        WriteTemperatureRecord(
            path, 1387620000 + static_cast<std::uint32_t>(i % 4) * 120, 300,
            ChamberRun(2000, (i % 7) * 0.6 - 1.5 + (i == 1 ? 1.2 : 0), static_cast<unsigned>(i)),
            i == 2);
        paths << QString::fromStdString(path.string());
    }
    PositionStore none;
    StudyView view(none);
    if (!view.Open(paths)) {
        std::fprintf(stderr, "%s\n", view.ErrorText().toUtf8().constData());
        return 1;
    }
    // Only the first logger gets a label, with a comma and quotes to exercise quoting in the
    // report.
    if (loggers >= 2) {
        view.SetLabel(0, chinese ? QStringLiteral("门口, 上层")
                                 : QStringLiteral("Door, \"top\" shelf"));
    }
    view.SetLimits("2", "8.5");
    view.resize(1400, 900);
    view.show();
    const QString tag = QStringLiteral("%1-%2").arg(loggers).arg(chinese ? "zh" : "en");
    // Processing pending events before each grab lets the window lay out and paint its latest
    // state.
    app.processEvents();
    view.grab().save(folder + "/study-" + tag + "-overlay.png");
    view.Chart()->ZoomAt(view.Chart()->width() * 0.4, 0.25);
    app.processEvents();
    view.grab().save(folder + "/study-" + tag + "-zoomed.png");
    // Drops the zoomed window before the envelope shot, so it shows the whole period.
    view.Chart()->SetWindow(std::nullopt);
    view.EnvelopeBox()->setChecked(true);
    view.AlignBox()->setCurrentIndex(1);
    app.processEvents();
    view.grab().save(folder + "/study-" + tag + "-envelope.png");
    if (!view.SaveReport(folder + "/study-" + tag + ".pdf")) {
        std::fprintf(stderr, "%s\n", view.ErrorText().toUtf8().constData());
        return 1;
    }
    return 0;
}
