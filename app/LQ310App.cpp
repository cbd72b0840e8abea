/*
 * Builds and wires the program at start-up and writes its settings at exit. Show loads the stored
 * settings, the recent list and the look, prepares the data folder and copies the device settings
 * into State. It then creates the audit trail, the main window, the device bridge and the live
 * view, and paints the window. The other pages, the library, the studies and automatic collection
 * go into a callback the frame runs on FinishStart or on the first command needing them. Exit
 * copies State back into Settings and saves them.
 */
#include "app/LQ310App.h"

#include "app/AppAudit.h"
#include "app/AppFolders.h"
#include "app/AppLooks.h"
#include "app/AutoCollect.h"
#include "app/DeviceBridge.h"
#include "app/FrameDevice.h"
#include "app/HelpView.h"
#include "app/LibraryHookup.h"
#include "app/MainFrame.h"
#include "app/RecordBrowserPage.h"
#include "app/StudyHookup.h"
#include "catalogue/CatalogueSetting.h"
#include "catalogue/PendingRecords.h"
#include "dataview/CDataView.h"
#include "live/CLQ310View.h"
#include "live/CSetParamDlg.h"
#include "model/ZoneBias.h"
#include "qtcommon/LastFolders.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <ctime>

namespace {

QString OrganisationPath()
{
    // The two editions keep their settings under separate paths.
    return CurrentEdition() == Edition::Chinese ? QStringLiteral("Norvant/LQ_CHN")
                                                : QStringLiteral("Norvant/LQ_ENU");
}

// The help document lies next to the program, or in the shared data folder
// of an installed program.
QString HelpFolder(const QString& programFolder)
{
    const QString fileName = QText(TextId::AppHelpFileName);
    const QString shared = programFolder + QStringLiteral("/../share/quorvel");
    // The shared folder wins only when the file is absent beside the program and present there;
    // otherwise the program folder is kept, even when neither holds the file.
    if (!QFileInfo::exists(programFolder + u'/' + fileName) &&
        QFileInfo::exists(shared + u'/' + fileName)) {
        // Canonical, so the ".." does not appear in the help address.
        return QFileInfo(shared).canonicalFilePath();
    }
    return programFolder;
}

} // namespace

CLQ310App::CLQ310App() : CLQ310App(Options{}) {}

CLQ310App::CLQ310App(Options options)
    : m_options(std::move(options)), m_prompts(std::make_unique<AppPrompts>())
{
    // An empty settings file means the platform's native per-user store; tests give an INI file.
    if (m_options.settingsFile.isEmpty()) {
        m_store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              OrganisationPath(), QStringLiteral("Quorvel"));
    } else {
        m_store = std::make_unique<QSettings>(m_options.settingsFile, QSettings::IniFormat);
    }
}

CLQ310App::~CLQ310App()
{
    // The bridge, a child of the window, closes the link when it goes.
    if (m_frame) {
        // Unset first so the frame's destructor does not call Close on the bridge; the bridge is
        // left to close the link itself.
        m_frame->SetDevice(nullptr);
    }
    // The bridge goes with the frame, its Qt parent, so the pointer would dangle.
    m_bridge = nullptr;
    m_frame.reset();
}

FrameDevice* CLQ310App::Device()
{
    return m_bridge;
}

void CLQ310App::SetPrompts(std::unique_ptr<AppPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

bool CLQ310App::Start(const CommandLine& commandLine)
{
    if (!Show(commandLine)) {
        return false;
    }
    FinishStart();
    return true;
}

bool CLQ310App::Show(const CommandLine& commandLine)
{
    Recent.Load(*m_store);
    LoadSettings(*m_store, Settings);
    // Applied before any window exists, so every widget is created in the chosen look.
    ApplicationLook = LoadApplicationLook(*m_store);
    ApplyAppLook(ApplicationLook);

    const QString programPath = m_options.programPath.isEmpty()
                                    ? QCoreApplication::applicationFilePath()
                                    : m_options.programPath;
    m_programFolder = ProgramFolderOf(programPath);
    const QString userData = m_options.userDataLocation.isEmpty()
                                 ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 : m_options.userDataLocation;
    DataFolder = PrepareDataFolder(m_programFolder, userData);

    State.DevType = Settings.DevType;
    State.ReadParamInterval = Settings.ReadParamInterval;
    State.EnAutoReadParam = Settings.EnAutoReadParam != 0;
    // The computer's current offset in minutes, also handed to the parameter dialog.
    State.TzBiasMinutes = LocalZoneBiasMinutes();
    State.DataFolder = FsPathFromPath(DataFolder);
    State.RecordPath = NativeFromPath(Settings.DatRecFile);

    // The Library's catalogue, whose trail every action is entered in.
    m_audit =
        std::make_unique<AppAudit>(ReadCatalogueSetting(*m_store), [this](const QString& text) {
            // Warnings from the trail appear as boxes over the main window.
            m_prompts->Message(m_frame.get(), BoxKind::Warning, text);
        });
    // The trail comes first because the frame keeps a pointer to it among its services.
    m_frame = std::make_unique<CMainFrame>(FrameServices{
        Settings, Recent, State, *m_prompts, *m_store, ApplicationLook, DataFolder, m_audit.get()});
    DeviceBridge::Options link;
    link.simulate = commandLine.simulate;
    link.simulateControl = commandLine.simulateControl;
    link.realInstruments = m_options.realInstruments;
    link.watchPlugEvents = m_options.watchPlugEvents;
    // Which runs were saved is the user's knowledge, wherever the records
    // went, and both editions and the command-line tool share it: kept with
    // the library's own files in the user's data folder, never beside the
    // program.
    link.savedRunsFile = PathFromFs(SavedRunsFile());
    // The device thread waits for FinishStart so the window can appear first.
    link.startLater = true;
    // The frame is the bridge's Qt parent and owns it; the bridge also gets the frame and the
    // prompts by reference.
    m_bridge = new DeviceBridge(State, *m_frame, *m_prompts, link, m_frame.get());
    m_frame->SetDevice(m_bridge);
    m_bridge->SetAudit(m_audit.get());
    QObject::connect(m_frame.get(), &CMainFrame::RecordOpened, m_bridge,
                     [bridge = m_bridge] { bridge->RecordOpened(); });
    // After the bridge: the live view's callbacks capture m_bridge by value and would hold null
    // otherwise.
    m_live = CreateLiveView();
    // Only the live view for now; the record page and the help view come with CreatePages.
    m_frame->CreateViews(m_live, nullptr, nullptr);
    m_frame->SetViewsToCome([this] { CreatePages(); });
    m_recordToOpen = commandLine.recordFile;
    // repaint paints at once instead of waiting for the event loop, which the rest of the start
    // delays.
    m_frame->show();
    m_frame->repaint();
    return true;
}

void CLQ310App::FinishStart()
{
    // Does nothing when a command already made the pages.
    m_frame->MakeViewsToCome();
    m_bridge->Start();
    // Taken and cleared, so the command line's record is opened at most once; it joins the recent
    // list only when it opened.
    const QString record = std::exchange(m_recordToOpen, {});
    if (!record.isEmpty() && m_frame->OpenRecord(record)) {
        m_frame->AddRecentFile(record);
    }
}

CLQ310View* CLQ310App::CreateLiveView()
{
    LiveRequests requests;
    requests.setAutoRefresh = [bridge = m_bridge](bool on) { bridge->SetAutoRefresh(on); };
    requests.setReadInterval = [bridge = m_bridge](int seconds) {
        bridge->SetReadInterval(seconds);
    };
    auto* live = new CLQ310View(State, std::move(requests));
    live->SetConnectedQuery([bridge = m_bridge] { return bridge->IsConnected(); });
    QObject::connect(live, &CLQ310View::CommandSent, m_frame.get(), &CMainFrame::OnCommand);
    QObject::connect(live, &CLQ310View::LampUpdateRequested, m_frame.get(),
                     [bridge = m_bridge] { bridge->UpdateLamp(); });
    // The bridge asks through this callback for edited parameters; a cancelled dialog gives
    // nullopt.
    m_bridge->SetParamEditor([this](const TestParam& block, int model) -> std::optional<TestParam> {
        CSetParamDlg dialog(model, State.TzBiasMinutes, m_frame.get());
        // Shared with quorvel-cli's params --apply and collect --template.
        dialog.SetTemplateFolder(SavedRunsFile().parent_path() / "templates");
        dialog.Param = block;
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Param;
    });
    return live;
}

void CLQ310App::CreatePages()
{
    DataViewHost host;
    // The Data View reads and writes Settings and the store directly, so its positions and folders
    // reach Exit's save.
    host.trendPos = [this] { return Settings.TrendPos; };
    host.setTrendPos = [this](int pos) { Settings.TrendPos = pos; };
    host.dataFolder = [this] { return DataFolder; };
    host.lastFolder = [this](const char* kind) { return LastFolders::Get(*m_store, kind, {}); };
    host.rememberFolder = [this](const char* kind, const QString& path) {
        LastFolders::Remember(*m_store, kind, path);
    };
    // Seconds since the epoch, from the system clock.
    host.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    host.audit = [this]() -> AuditSink* { return m_audit.get(); };
    auto* records = new RecordBrowserPage(std::move(host));
    // A record signed in the Data View refreshes the caption's signature text.
    QObject::connect(records->View(), &CDataView::RecordSigned, m_frame.get(),
                     &CMainFrame::UpdateCaption);
    auto* help =
        new CHelpView(HelpAddress(HelpFolder(m_programFolder), QText(TextId::AppHelpFileName)));
    // The bridge learns both pages before they join the frame.
    m_bridge->SetViews(m_live, records);
    m_frame->CreateViews(nullptr, records, help);
    // The library view HookUpLibrary returns is the one the studies attach to.
    HookUpStudies(*m_frame, HookUpLibrary(*m_frame, *m_store, DataFolder, m_audit.get()));
    // A child of the bridge: the device thread is joined before it goes.
    new AutoCollect(*m_frame, *m_bridge, *m_store, *m_prompts, DataFolder, m_audit.get(), m_bridge);
}

void CLQ310App::Exit()
{
    // Device settings changed during the run live in State and go back into Settings before
    // saving.
    Settings.DevType = State.DevType;
    Settings.ReadParamInterval = State.ReadParamInterval;
    Settings.EnAutoReadParam = State.EnAutoReadParam ? 1 : 0;
    SaveSettings(*m_store, Settings);
    Recent.Save(*m_store);
    // sync performs the write, so the status checked next reflects it.
    m_store->sync();
    // Said once, at the one moment the settings are written.
    if (m_store->status() == QSettings::AccessError) {
        m_prompts->Message(nullptr, BoxKind::Warning,
                           QTextArgs(TextId::AppSettingsNotSaved, {m_store->fileName()}));
    }
}
