// Renders the main window and the shell's dialogs to PNG files, to look at
// them and for the help document's pictures:
//   app_screenshots OUTPUT-FOLDER [zh]
#include "AboutDlg.h"
#include "AppPrompts.h"
#include "CommandIds.h"
#include "DeviceBridge.h"
#include "DlgWaitInfo.h"
#include "LQ310App.h"
#include "MainFrame.h"
#include "PlatformTexts.h"
#include "QtText.h"
#include "SelectDialog.h"
#include "Texts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class YesPrompts : public CAppPrompts
{
public:
    QString savePath;
    bool Message(QWidget*, BoxKind, const QString&) override { return true; }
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
void SaveNextModal(const QString& folder, const char* name)
{
    QTimer::singleShot(300, [folder, name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Save(modal, folder, name);
            modal->close();
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool chinese = argc > 2 && QByteArray(argv[2]) == "zh";
    SetEdition(chinese ? Edition::Chinese : Edition::English);
    QApplication application(argc, argv);
    InstallPlatformTexts(application);
    if (argc < 2) {
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir work;

    CLQ310App::Options options;
    options.settingsFile = work.filePath(QStringLiteral("settings.ini"));
    options.programPath = QApplication::applicationDirPath() + QStringLiteral("/../../app/quorvel");
    options.userDataLocation = work.filePath(QStringLiteral("data"));
    options.realInstruments = false;
    options.watchPlugEvents = false;
    CLQ310App app(options);
    auto prompts = std::make_unique<YesPrompts>();
    prompts->savePath = work.filePath(QStringLiteral("run1.LQRec"));
    app.SetPrompts(std::move(prompts));
    CommandLine line;
    line.simulate = {QStringLiteral("LQ310")};
    app.Start(line);
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1000, 700);
    Save(&frame, out, "main-start.png");

    frame.Action(IdConnect)->trigger();
    QTest::qWait(1300);
    Save(&frame, out, "main-connected.png");

    int pages = 0;
    app.DeviceBridge()->Simulated().Instrument(0).OnInputReport = [&](std::uint8_t id,
                                                                      std::span<std::uint8_t>) {
        if (id == 8 && ++pages == 6) {
            Save(frame.WaitDialog(), out, "wait.png");
        }
    };
    frame.Action(IdDataDownload)->trigger();
    if (!QTest::qWaitFor([&] { return frame.ActiveView() == 1; }, 30000)) {
        return 1;
    }
    QTest::qWait(1500);
    Save(&frame, out, "main-dataview.png");

    frame.SwitchView(IdViewHelp);
    QTest::qWait(100);
    Save(&frame, out, "main-help.png");

    CAboutDlg about(&frame);
    about.show();
    QTest::qWait(50);
    Save(&about, out, "about.png");

    // Qt's own boxes and dialogs, with the texts the platform gives them.
    CAppPrompts platform;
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
