#include "LQ310App.h"

#include "AboutDlg.h"
#include "AppFolders.h"
#include "AppLooks.h"
#include "CDataView.h"
#include "CLQ310View.h"
#include "CSetParamDlg.h"
#include "DeviceBridge.h"
#include "FrameDevice.h"
#include "HelpView.h"
#include "MainFrame.h"
#include "QtText.h"
#include "RecordBrowserPage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimeZone>
#include <ctime>

namespace {

CLQ310App* g_app = nullptr;

// UTC = local time + bias, in minutes, as the instrument clocks are set.
std::int16_t CurrentTimeZoneBias()
{
    const int offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    return static_cast<std::int16_t>(-offsetSeconds / 60);
}

QString OrganisationPath()
{
    return CurrentEdition() == Edition::Chinese ? QStringLiteral("Norvant/LQ_CHN")
                                                : QStringLiteral("Norvant/LQ_ENU");
}

// The help document lies next to the program, or in the shared data folder
// of an installed program.
QString HelpFolder(const QString& programFolder)
{
    const QString fileName = QText(TextId::AppHelpFileName);
    const QString shared = programFolder + QStringLiteral("/../share/quorvel");
    if (!QFileInfo::exists(programFolder + u'/' + fileName) &&
        QFileInfo::exists(shared + u'/' + fileName)) {
        return QFileInfo(shared).canonicalFilePath();
    }
    return programFolder;
}

} // namespace

CLQ310App& TheApp()
{
    return *g_app;
}

CLQ310App::CLQ310App() : CLQ310App(Options{}) {}

CLQ310App::CLQ310App(Options options)
    : TimeZoneBias(CurrentTimeZoneBias()), m_options(std::move(options)),
      m_prompts(std::make_unique<CAppPrompts>())
{
    g_app = this;
    if (m_options.settingsFile.isEmpty()) {
        m_store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              OrganisationPath(), QStringLiteral("Quorvel"));
    } else {
        m_store = std::make_unique<QSettings>(m_options.settingsFile, QSettings::IniFormat);
    }
}

CLQ310App::~CLQ310App()
{
    m_device = nullptr;
    m_bridge = nullptr;
    m_frame.reset();
    if (g_app == this) {
        g_app = nullptr;
    }
}

void CLQ310App::SetPrompts(std::unique_ptr<CAppPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

bool CLQ310App::Start(const CommandLine& commandLine)
{
    Recent.Load(*m_store);
    LoadSettings(*m_store, Settings);
    ApplicationLook = LoadApplicationLook(*m_store);
    ApplyAppLook(ApplicationLook);

    const QString programPath = m_options.programPath.isEmpty()
                                    ? QCoreApplication::applicationFilePath()
                                    : m_options.programPath;
    ProgramFolder = ProgramFolderOf(programPath);
    const QString userData = m_options.userDataLocation.isEmpty()
                                 ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 : m_options.userDataLocation;
    DataFolder = PrepareDataFolder(ProgramFolder, userData);

    State.DevType = Settings.DevType;
    State.ReadParamInterval = Settings.ReadParamInterval;
    State.EnAutoReadParam = Settings.EnAutoReadParam != 0;
    State.TzBiasMinutes = TimeZoneBias;
    State.DataFolder = std::filesystem::path(QFile::encodeName(DataFolder).toStdString());
    State.RecordPath = QFile::encodeName(Settings.DatRecFile).toStdString();

    m_frame = std::make_unique<CMainFrame>(*this);
    CDeviceBridge::Options link;
    link.simulate = commandLine.simulate;
    link.realInstruments = m_options.realInstruments;
    link.watchPlugEvents = m_options.watchPlugEvents;
    m_bridge = new CDeviceBridge(*this, *m_frame, link);
    m_device = m_bridge;
    auto* live = new CLQ310View(State);
    live->SetConnectedQuery([bridge = m_bridge] { return bridge->IsConnected(); });
    QObject::connect(live, &CLQ310View::CommandSent, m_frame.get(), &CMainFrame::OnCommand);
    QObject::connect(live, &CLQ310View::LampUpdateRequested, m_frame.get(),
                     [bridge = m_bridge] { bridge->Controller().UpdateLamp(); });
    m_bridge->SetParamEditor([this](const TestParam& block, int model) -> std::optional<TestParam> {
        CSetParamDlg dialog(model, State.TzBiasMinutes, m_frame.get());
        dialog.Param = block;
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Param;
    });
    DataViewHost host;
    host.trendPos = [this] { return Settings.TrendPos; };
    host.setTrendPos = [this](int pos) { Settings.TrendPos = pos; };
    host.dataFolder = [this] { return DataFolder; };
    host.recordPath = [this] { return QFile::decodeName(State.RecordPath.c_str()); };
    host.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    auto* records = new CRecordBrowserPage(std::move(host));
    auto* help =
        new CHelpView(HelpAddress(HelpFolder(ProgramFolder), QText(TextId::AppHelpFileName)));
    m_frame->CreateViews(live, records, help);
    m_frame->show();
    m_frame->repaint();

    if (!commandLine.recordFile.isEmpty() && m_frame->OpenRecord(commandLine.recordFile)) {
        AddRecentFile(commandLine.recordFile);
    }
    return true;
}

void CLQ310App::Exit()
{
    Settings.DevType = State.DevType;
    Settings.ReadParamInterval = State.ReadParamInterval;
    Settings.EnAutoReadParam = State.EnAutoReadParam ? 1 : 0;
    SaveSettings(*m_store, Settings);
    Recent.Save(*m_store);
    m_store->sync();
}

void CLQ310App::OpenRecentFile(int k)
{
    if (!m_frame || k < 0 || k >= Recent.Entries().size()) {
        return;
    }
    const QString path = Recent.Entries()[k];
    if (m_frame->OpenRecord(path)) {
        Recent.Add(path);
    } else {
        Recent.Remove(k);
    }
    m_frame->RebuildRecentMenu();
}

void CLQ310App::AddRecentFile(const QString& path)
{
    Recent.Add(path);
    if (m_frame) {
        m_frame->RebuildRecentMenu();
    }
}

void CLQ310App::ShowAbout()
{
    CAboutDlg dialog(m_frame.get());
    dialog.exec();
}
