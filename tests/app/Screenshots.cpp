// Renders the main window and the shell's dialogs to PNG files, to look at
// them and for the help document's pictures (res/help/images/<edition>/),
// and the help view page by page (help-pageNN.png) to read the help as the
// program shows it:
//   app_screenshots OUTPUT-FOLDER [zh]
#include "app/AboutDlg.h"
#include "app/AppPrompts.h"
#include "app/CommandIds.h"
#include "app/DeviceBridge.h"
#include "app/DlgWaitInfo.h"
#include "app/LQ310App.h"
#include "app/MainFrame.h"
#include "app/PlatformTexts.h"
#include "app/SelectDialog.h"
#include "model/Texts.h"
#include "qtcommon/QtText.h"
#include "tests/dataview/PageRecords.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <memory>

namespace {

class YesPrompts : public AppPrompts
{
public:
    QString savePath;
    QString lastWarning;
    bool startNewRun = false; // past the unsaved-run question without showing it
    bool Message(QWidget*, BoxKind kind, const QString& text) override
    {
        if (kind == BoxKind::Warning) {
            lastWarning = text;
        }
        return true;
    }
    std::optional<QString> AskReason(QWidget*, bool) override { return QString(); }
    NewRunChoice AskNewRun(QWidget* parent, const QString& text) override
    {
        return startNewRun ? NewRunChoice::StartAnyway : AppPrompts::AskNewRun(parent, text);
    }
    std::optional<int> SelectDevice(QWidget*, const QStringList& names) override
    {
        return static_cast<int>(names.size()) - 1;
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QString&) override
    {
        return savePath;
    }
};

void Save(QWidget* widget, const QString& folder, const char* name)
{
    widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Grabs the modal box or dialog the next call opens, then dismisses it.
// A dialog with a clock needs a second before its time box is filled.
void SaveNextModal(const QString& folder, const char* name, int delayMs = 300)
{
    QTimer::singleShot(delayMs, [folder, name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Save(modal, folder, name);
            modal->close();
        }
    });
}

template <typename T> T* Control(QWidget& parent, int id)
{
    return parent.findChild<T*>(QString::number(id));
}

// The Data View with the lists above each other beside the chart, a second
// channel and node tags on, and a sample picked by double-clicking its row.
void SaveDataViewHorizontal(CMainFrame& frame, const QString& out)
{
    auto* horizontal = Control<QAbstractButton>(frame, 1044);
    auto* humidity = Control<QAbstractButton>(frame, 1072);
    auto* nodeTag = Control<QAbstractButton>(frame, 1029);
    auto* xZoom = Control<QComboBox>(frame, 1027);
    auto* list = Control<QTableView>(frame, 1000);
    if (horizontal == nullptr || humidity == nullptr || nodeTag == nullptr || xZoom == nullptr ||
        list == nullptr) {
        return;
    }
    horizontal->click();
    humidity->click();
    nodeTag->click();
    xZoom->setCurrentIndex(6); // Zoom In 10X, so that the node tags stand apart
    emit xZoom->activated(6);
    QTest::qWait(200);
    const QModelIndex row = list->model()->index(20, 0);
    list->scrollTo(row);
    QTest::qWait(50);
    const QRect cell = list->visualRect(row);
    // The list takes a double-click on the row its first click pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(300);
    Save(&frame, out, "main-dataview-horizontal.png");
}

// A record of last week whose temperature stayed above its limit: Browse
// opens on its days, the band lies behind the curve (overlaid and stacked),
// and a range beside it says where the record lies.
void SaveLastWeeksRecord(CMainFrame& frame, const QString& out, const QString& folder)
{
    RawRecord image = MakeRecordImage(DeviceLQ310, 300, 10);
    RecordHeader header{};
    std::memcpy(&header, image.data(), sizeof header);
    header.Param.StartTime = static_cast<std::uint32_t>(std::time(nullptr) - 7 * 86400);
    header.Param.AlarmHigh = 400; // 0 °C: every sample is above it
    std::memcpy(image.data(), &header, sizeof header);
    const QString path = QDir(folder).filePath(QStringLiteral("lastweek.LQRec"));
    if (!WriteRecordFile(DeviceLQ310, image, path.toStdString()) || !frame.OpenRecord(path)) {
        return;
    }
    frame.SwitchView(IdViewDataView);
    QTest::qWait(300);
    Save(&frame, out, "dataview-lastweek-opened.png");
    auto* from = Control<QAbstractButton>(frame, 1034);
    auto* browse = Control<QAbstractButton>(frame, 1011);
    auto* start = Control<QDateEdit>(frame, 1213);
    auto* end = Control<QDateEdit>(frame, 1015);
    auto* list = Control<QAbstractButton>(frame, 1049);
    if (from == nullptr || browse == nullptr || start == nullptr || end == nullptr ||
        list == nullptr) {
        return;
    }
    from->click();
    browse->click();
    QTest::qWait(300);
    Save(&frame, out, "dataview-lastweek.png");
    list->click(); // the trend alone: stacked panes
    QTest::qWait(300);
    Save(&frame, out, "dataview-band-stacked.png");
    list->click();
    start->setDate(QDate::currentDate());
    end->setDate(QDate::currentDate());
    browse->click();
    QTest::qWait(300);
    Save(&frame, out, "dataview-empty-range.png");
}

// The help document page by page, to read it as the program shows it.
void SaveHelpPages(CMainFrame& frame, const QString& out)
{
    auto* help = frame.findChild<QTextBrowser*>();
    if (help == nullptr) {
        return;
    }
    QScrollBar* bar = help->verticalScrollBar();
    for (int page = 0;; ++page) {
        bar->setValue(page * bar->pageStep());
        QTest::qWait(50);
        help->viewport()->grab().save(QDir(out).filePath(
            QStringLiteral("help-page%1.png").arg(page, 2, 10, QLatin1Char('0'))));
        if (bar->value() >= bar->maximum()) {
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool chinese = argc > 2 && QByteArray(argv[2]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    PrepareEditionLocale(); // as the program does: file dates in the edition's language
    QApplication application(argc, argv);
    InstallPlatformTexts(application);
    if (argc < 2) {
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir work;
    // The pictures show the records this run makes, never the user's library.
    qputenv("QUORVEL_CATALOGUE",
            QFile::encodeName(work.filePath(QStringLiteral("library.sqlite"))));

    CLQ310App::Options options;
    options.settingsFile = work.filePath(QStringLiteral("settings.ini"));
    options.programPath = QApplication::applicationDirPath() + QStringLiteral("/../../app/quorvel");
    options.userDataLocation = work.filePath(QStringLiteral("data"));
    options.realInstruments = false;
    options.watchPlugEvents = false;
    CLQ310App app(options);
    auto prompts = std::make_unique<YesPrompts>();
    YesPrompts& answers = *prompts;
    prompts->savePath = work.filePath(QStringLiteral("run1.LQRec"));
    app.SetPrompts(std::move(prompts));
    CommandLine line;
    line.simulate = {QStringLiteral("LQ310")};
    app.Start(line);
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1000, 700);
    Save(&frame, out, "main-start.png");

    frame.Action(DeviceCommand::Connect)->trigger();
    QTest::qWait(1300);
    Save(&frame, out, "main-connected.png");

    // Pulled out: dimmed readings, the status bar says so, no box.
    app.Bridge()->RunOnDevice([](DeviceController&, HidBackends& b) { b.Simulated().Unplug(0); });
    app.Bridge()->Device().Notify({DeviceChangeKind::Removal, "/dev/hidraw-sim0"});
    QTest::qWait(2500);
    Save(&frame, out, "main-unplugged.png");
    app.Bridge()->RunOnDevice([](DeviceController&, HidBackends& b) { b.Simulated().Replug(0); });
    app.Bridge()->Device().Notify({DeviceChangeKind::Arrival, "/dev/hidraw-sim0"});
    app.Bridge()->Device().WaitIdle(5000);
    QTest::qWait(1300);

    // The run is not saved yet: Set Parameters asks first. Closing the box
    // cancels; the second time the dialog itself is grabbed and cancelled, so
    // the run stays for the download below.
    SaveNextModal(out, "erase-guard.png", 1300);
    frame.Action(DeviceCommand::SetParameters)->trigger();
    QTest::qWait(1500);
    app.Bridge()->Device().WaitIdle(5000);
    answers.startNewRun = true;
    SaveNextModal(out, "setparam.png", 1300);
    frame.Action(DeviceCommand::SetParameters)->trigger();
    QTest::qWait(1500);
    app.Bridge()->Device().WaitIdle(5000);
    answers.startNewRun = false;

    // The page count is kept on the device thread; the pictures are taken
    // here, on the GUI thread, while the download runs.
    auto pages = std::make_shared<std::atomic<int>>(0);
    app.Bridge()->RunOnDevice([pages](DeviceController&, HidBackends& b) {
        b.Simulated().SetLatencyMs(20);
        b.Simulated().Instrument(0).OnInputReport = [pages](std::uint8_t id,
                                                            std::span<std::uint8_t>) {
            if (id == 8) {
                ++*pages;
            }
        };
    });
    frame.Action(DeviceCommand::DataDownload)->trigger();
    if (QTest::qWaitFor([&] { return *pages >= 8; }, 30000)) {
        Save(frame.WaitDialog(), out, "wait.png");
        Save(&frame, out, "main-downloading.png");
    }
    if (!QTest::qWaitFor([&] { return frame.ActiveView() == 1; }, 30000)) {
        return 1;
    }
    QTest::qWait(1500);
    Save(&frame, out, "main-dataview.png");
    if (auto* report = frame.findChild<QAbstractButton*>(QStringLiteral("ReportButton"))) {
        SaveNextModal(out, "report-limits.png");
        report->click(); // the limits asked first; closing it makes no report
    }
    SaveDataViewHorizontal(frame, out);
    // Smaller than the page's least size: the page scrolls rather than being cut.
    frame.resize(800, 600);
    QTest::qWait(100);
    Save(&frame, out, "main-dataview-800.png");
    frame.resize(1000, 700);
    QTest::qWait(100);

    frame.SwitchView(IdViewHelp);
    QTest::qWait(100);
    Save(&frame, out, "main-help.png");
    SaveHelpPages(frame, out);
    frame.SwitchView(IdViewLibrary); // holds the record just downloaded
    QTest::qWait(1500);
    Save(&frame, out, "main-library.png");
    SaveLastWeeksRecord(frame, out, work.path());

    CAboutDlg about(&frame);
    about.show();
    QTest::qWait(50);
    Save(&about, out, "about.png");

    // Qt's own boxes and dialogs, with the texts the platform gives them.
    AppPrompts platform;
    // A download that cannot be saved says why, in the words the device side
    // gave: here the "folder" is a plain file.
    QFile plain(work.filePath(QStringLiteral("plain")));
    if (plain.open(QIODevice::WriteOnly)) {
        plain.close();
    }
    answers.savePath = work.filePath(QStringLiteral("plain/run2.LQRec"));
    frame.SwitchView(IdViewCommunication);
    frame.Action(DeviceCommand::DataDownload)->trigger();
    app.Bridge()->Device().WaitIdle(60000);
    SaveNextModal(out, "save-failed.png");
    platform.Message(&frame, BoxKind::Warning, answers.lastWarning);
    SaveNextModal(out, "question.png");
    platform.Message(&frame, BoxKind::Question, QText(TextId::DeviceConfirmDownload));
    SaveNextModal(out, "save-dialog.png");
    platform.SaveFileName(&frame, QText(TextId::DeviceSaveRecordTitle),
                          work.filePath(QStringLiteral("x")), QText(TextId::DeviceRecordFilter),
                          QStringLiteral("LQRec"));

    frame.FileMenu()->popup(frame.mapToGlobal(QPoint(0, 20)));
    QTest::qWait(50);
    Save(frame.FileMenu(), out, "file-menu.png");
    frame.FileMenu()->close();

    CSelectDialog select({QStringLiteral("LQ310"), QStringLiteral("LQ4720")}, &frame);
    select.show();
    QTest::qWait(50);
    Save(&select, out, "select.png");
    return 0;
}
