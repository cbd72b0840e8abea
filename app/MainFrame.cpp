/*
 * Runs the main window: a caption bar above a stack of up to four views (live, Data View, help,
 * library), with menus, toolbar, shortcut bar and a status bar whose pane follows the device. Two
 * timers drive the device through FrameDevice and refresh the command states and the pane. Records
 * open through the shared RecordSession. The frame then updates the record page, the stored record
 * path and the caption, and emits RecordOpened for the library and audit hooks. Views other than
 * the live one may come from a deferred callback, run first by every command, view switch and
 * open.
 */
#include "app/MainFrame.h"

#include "app/AboutDlg.h"
#include "app/AppIcons.h"
#include "app/AppLooks.h"
#include "app/AppPrompts.h"
#include "app/AppSettings.h"
#include "app/CaptionBar.h"
#include "app/CommandIds.h"
#include "app/DlgWaitInfo.h"
#include "app/FrameDevice.h"
#include "app/FrameFonts.h"
#include "app/HelpView.h"
#include "app/RecentFileList.h"
#include "app/ViewPorts.h"
#include "audit/AuditSink.h"
#include "audit/RecordSignatures.h"
#include "device/DeviceState.h"
#include "model/Texts.h"
#include "model/TimeZoneText.h"
#include "qtcommon/LastFolders.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

CMainFrame::CMainFrame(FrameServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(ProgramIcon());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The stored size is clamped to the screens' available area; with no primary screen an empty
    // size is passed.
    resize(ClampWindowSize(QSize(m_services.settings.Cx, m_services.settings.Cy),
                           screen != nullptr ? screen->availableVirtualSize() : QSize()));

    // Before any menu or bar exists, so each takes the frame font when created.
    ApplyFrameFonts();
    CreateActions();
    CreateShortcutsBar(); // before the menus: the View menu toggles it
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new CCaptionBar(central);
    m_caption->SetText(QText(TextId::AppCaptionBarInitial));
    m_stack = new QStackedWidget(central);
    layout->addWidget(m_caption);
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);
    // The View menu's caption-bar item shows and hides the bar.
    connect(m_actions[IdViewCaptionBar], &QAction::toggled, m_caption, &QWidget::setVisible);

    m_waitDialog = new CDlgWaitInfo(this);

    // Timer 1 polls the instrument, timer 2 blinks the lamp.
    m_pollTimer = new QTimer(this);
    // Every 500 ms; the lamp timer runs at 100 ms, and its ticks also refresh command states and
    // the device pane.
    m_pollTimer->setInterval(500);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
    m_lampTimer = new QTimer(this);
    m_lampTimer->setInterval(100);
    connect(m_lampTimer, &QTimer::timeout, this, [this] { OnTimer(2); });
    m_pollTimer->start();
    m_lampTimer->start();

    setAcceptDrops(true);
    // The recent menu, commands and pane get their first state before any view exists.
    RebuildRecentMenu();
    UpdateCommandStates();
    UpdateDevicePane();
}

CMainFrame::~CMainFrame()
{
    // Stopped first so no tick reaches the device while the window is torn down.
    m_pollTimer->stop();
    m_lampTimer->stop();
    if (m_device != nullptr) {
        // Only when a device is still set; CLQ310App unsets it beforehand.
        m_device->Close();
    }
}

void CMainFrame::SetDevice(FrameDevice* device)
{
    m_device = device;
}

QString CMainFrame::RecordPathText() const
{
    return PathFromNative(m_services.state.RecordPath);
}

void CMainFrame::CreateViews(QWidget* liveView, RecordPage* recordPage, CHelpView* helpView)
{
    // Called once with the live view and again with the record page and help view; null entries
    // are skipped and an occupied slot is never replaced.
    for (std::size_t i = 0; i < 3; ++i) {
        QWidget* view = std::array<QWidget*, 3>{liveView, recordPage, helpView}[i];
        if (view != nullptr && m_views[i] == nullptr) {
            m_views[i] = view;
            m_stack->addWidget(view);
        }
    }
    if (recordPage != nullptr) {
        m_recordPage = recordPage;
        // The page shows the frame's session, the one OpenRecord and RecordDownloaded change.
        recordPage->SetSession(m_session);
        connect(recordPage, &RecordPage::StatusTextChanged, this, &CMainFrame::UpdateCaption);
    }
    if (liveView != nullptr) {
        // Giving the live view also makes it the one shown.
        m_activeView = 0;
        m_stack->setCurrentWidget(liveView);
    }
    UpdateCaption();
    UpdateCommandStates();
}

void CMainFrame::SetViewsToCome(std::function<void()> make)
{
    m_viewsToCome = std::move(make);
    UpdateCommandStates();
}

void CMainFrame::MakeViewsToCome()
{
    // Cleared before it runs, so a MakeViewsToCome reached from inside make() does nothing and the
    // pages are made at most once.
    if (const std::function<void()> make = std::exchange(m_viewsToCome, {})) {
        make();
    }
}

void CMainFrame::SwitchView(int commandId)
{
    // The four view ids must be consecutive in m_views' order: IdViewHelp gives 2.
    const int n = commandId - IdViewCommunication;
    // Made first so the Data View, help and library exist to switch to.
    MakeViewsToCome();
    // Out-of-range ids, a view not yet made and the view already shown are ignored.
    if (n < 0 || n >= kViewCount || m_views[static_cast<std::size_t>(n)] == nullptr ||
        n == m_activeView) {
        return;
    }
    m_activeView = n;
    QWidget* view = m_views[static_cast<std::size_t>(n)];
    m_stack->setCurrentWidget(view);
    view->setFocus();
    UpdateCaption();
    UpdateCommandStates();
}

void CMainFrame::ShowLiveView()
{
    SwitchView(IdViewCommunication);
}

void CMainFrame::ShowRecordBrowser()
{
    SwitchView(IdViewDataView);
}

QString CMainFrame::ViewName(int index) const
{
    static constexpr std::array kNames{TextId::AppViewCommunication, TextId::AppViewDataView,
                                       TextId::AppViewHelp, TextId::AppViewLibrary};
    // index must be 0 to 3.
    return QText(kNames[static_cast<std::size_t>(index)]);
}

QPixmap CMainFrame::CaptionImage(int index) const
{
    if (index == 0) {
        // Before any lamp was shown the caption takes the light grey one.
        return LampPixmap(m_lampIndex >= 0 ? m_lampIndex : 8);
    }
    // Other views show their shortcut icon at 16 by 16 pixels.
    return ShortcutIcon(index).pixmap(16, 16);
}

void CMainFrame::UpdateCaption()
{
    const QWidget* view = m_views[static_cast<std::size_t>(m_activeView)];
    const QString name = ViewName(m_activeView);
    const RecordSession& session = *m_session;
    // Remarks, time zone and signatures appear only on the Data View with a record loaded.
    const bool recordShown = m_activeView == 1 && session.Loaded();
    QString caption =
        QStringLiteral("%1  %2").arg(name, view != nullptr ? view->windowTitle() : QString());
    // At most one integrity remark: modified takes precedence over opened-from-catalogue.
    if (recordShown && session.Integrity() == RecordIntegrity::Modified) {
        caption += "  (" + QText(TextId::CatModifiedSinceDownload) + ")";
    } else if (recordShown && session.Integrity() == RecordIntegrity::FromCatalogue) {
        caption += "  (" + QText(TextId::CatOpenedFromCatalogue) + ")";
    }
    // The zone text is derived from the record's start time.
    if (recordShown) {
        // The list and chart show the computer's local time: say which, and
        // keep saying that the record is incomplete.
        caption += QStringLiteral("  %1:%2").arg(
            QText(TextId::TimeZoneLabel),
            QString::fromStdString(LocalTimeZoneText(session.Record()->Header.Param.StartTime)));
        if (!session.TruncationNote().empty()) {
            caption += QStringLiteral("  ") + QString::fromStdString(session.TruncationNote());
        }
        if (const QString signatures = SignatureCaption(); !signatures.isEmpty()) {
            caption += QStringLiteral("  ") + signatures;
        }
    }
    m_caption->SetText(caption);
    if (recordShown) {
        // Example: a record file run12.dat on the Data View gives "<view name>[run12] - <program
        // title>".
        m_documentTitle = QStringLiteral("%1[%2]").arg(
            name, DisplayPath(QFileInfo(PathFromNative(session.Path())).completeBaseName()));
    } else {
        m_documentTitle = name;
    }
    setWindowTitle(QStringLiteral("%1 - %2").arg(m_documentTitle, QText(TextId::AppTitle)));
    m_caption->SetImage(CaptionImage(m_activeView));
    // Only the active view's shortcut button is checked; absent buttons are skipped.
    for (int i = 0; i < kViewCount; ++i) {
        if (QToolButton* button = m_shortcutButtons[static_cast<std::size_t>(i)]) {
            button->setChecked(i == m_activeView);
        }
    }
}

QString CMainFrame::SignatureCaption()
{
    const QString path = PathFromNative(m_session->Path());
    // No audit trail or no record path: no signature text.
    if (m_services.audit == nullptr || path.isEmpty()) {
        return {};
    }
    const QFileInfo record(path);
    const QFileInfo sig(path + QStringLiteral(".sig"));
    // A change in either file's size or modification time changes the key, so signatures are
    // checked again only then; an absent .sig counts as size -1.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(path)
                            .arg(sig.exists() ? sig.size() : -1)
                            .arg(sig.lastModified().toMSecsSinceEpoch())
                            .arg(record.size())
                            .arg(record.lastModified().toMSecsSinceEpoch());
    if (key == m_signatureKey) {
        return m_signatureText;
    }
    m_signatureKey = key;
    // The key is kept even when no .sig exists, so the empty result is cached too.
    m_signatureText.clear();
    if (!sig.exists()) {
        return {};
    }
    QStringList parts;
    int notValid = 0;
    // Valid signatures add their summaries and the rest are only counted: two valid and one not
    // give both summaries and the not-valid text with 1, joined by "; ".
    for (const SignatureCheck& check :
         CheckRecordSignatures(FsPathFromPath(path), m_services.audit->Trail())) {
        if (check.state == SignatureState::Valid) {
            parts << QString::fromStdString(SignatureSummary(check.statement));
        } else {
            ++notValid;
        }
    }
    if (notValid > 0) {
        parts << QTextArgs(TextId::SignCaptionNotValid, {QString::number(notValid)});
    }
    m_signatureText = parts.join(QStringLiteral("; "));
    return m_signatureText;
}

QString CMainFrame::CaptionText() const
{
    return m_caption->Text();
}

bool CMainFrame::OpenRecord(const QString& path)
{
    MakeViewsToCome(); // the Data View shows what is opened
    // The session's reader never blocks on a FIFO and says why a name is refused.
    const RecordOpenResult opened = m_session->Open(FsPathFromPath(path));
    // On failure the session's reason follows on its own line, and the stored record path stays as
    // it was.
    if (!opened) {
        m_services.prompts.Message(
            this, BoxKind::Warning,
            QTextArgs(TextId::AppCannotOpenFile, {DisplayPath(path)}) +
                QStringLiteral("\n(%1)").arg(QString::fromUtf8(opened.Reason())));
        return false;
    }
    // The shared state proposes this file for the next download; the settings keep it for the next
    // start.
    m_services.state.RecordPath = NativeFromPath(path);
    m_services.settings.DatRecFile = path;
    // The page first: its list still points into the record the session just dropped.
    if (m_recordPage != nullptr) {
        m_recordPage->RecordChanged();
    }
    // Emitted after the page update, so the library and audit handlers work on the new record.
    emit RecordOpened(path);
    // Opening from the live view switches to the Data View; any other view only refreshes its
    // caption.
    if (m_activeView == 0) {
        SwitchView(IdViewDataView);
    } else {
        UpdateCaption();
    }
    UpdateCommandStates();
    // A truncated record is also announced in a box, after the view is shown.
    if (!m_session->TruncationNote().empty()) {
        m_services.prompts.Message(this, BoxKind::Warning,
                                   QString::fromStdString(m_session->TruncationNote()));
    }
    return true;
}

void CMainFrame::OnOpen()
{
    const QString current = RecordPathText();
    // Proposes the last record folder, defaulting to the current record or, with none, the data
    // folder.
    const QString proposed = LastFolders::Get(m_services.store, LastFolders::kRecord,
                                              current.isEmpty() ? m_services.dataFolder : current);
    const QString path = m_services.prompts.OpenFileName(
        this, QText(TextId::AppOpenRecordTitle), proposed, QText(TextId::DeviceRecordFilter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    if (OpenRecord(path)) {
        AddRecentFile(path);
        LastFolders::Remember(m_services.store, LastFolders::kRecord, path);
    }
}

void CMainFrame::OpenRecentFile(int k)
{
    RecentFileList& recent = m_services.recent;
    // Example: with three entries, a k of 3 is ignored.
    if (k < 0 || k >= recent.Entries().size()) {
        return;
    }
    const QString path = recent.Entries()[k];
    if (OpenRecord(path)) {
        // Re-added on success; an entry that fails to open is dropped from the list.
        recent.Add(path);
    } else {
        recent.Remove(k);
    }
    RebuildRecentMenu();
}

void CMainFrame::AddRecentFile(const QString& path)
{
    m_services.recent.Add(path);
    RebuildRecentMenu();
}

void CMainFrame::RecordSaved(const QString& path)
{
    m_services.settings.DatRecFile = path;
    AddRecentFile(path);
    // The library catalogues the saved file through this signal.
    emit RecordFileSaved(path);
}

void CMainFrame::RecordDownloaded(const TestRecord& record, const QString& path)
{
    // A fresh record drops every remark the previous one had.
    m_session->Adopt(record, NativeFromPath(path));
    // Unlike OpenRecord, no RecordOpened is emitted here.
    if (m_recordPage != nullptr) {
        m_recordPage->RecordChanged();
    }
    UpdateCaption();
}

void CMainFrame::ShowDeviceNotice(const QString& text)
{
    // An empty text clears the status bar message.
    if (text.isEmpty()) {
        statusBar()->clearMessage();
    } else {
        statusBar()->showMessage(text);
    }
}

void CMainFrame::AddLibraryView(QWidget* library)
{
    m_views[3] = library;
    m_stack->addWidget(library);
    UpdateCommandStates();
}

void CMainFrame::SetRecordIntegrity(const QString& path, RecordIntegrity integrity)
{
    // The remark is set through the session, then shown by the caption.
    m_session->SetIntegrity(NativeFromPath(path), integrity);
    UpdateCaption();
}

void CMainFrame::ShowAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::ShowLamp(int k)
{
    // Lamps 0 to 9; an unchanged lamp is not redrawn.
    if (k < 0 || k > 9 || k == m_lampIndex) {
        return;
    }
    m_lampIndex = k;
    m_lampLabel->setPixmap(LampPixmap(k));
    // The caption shows the lamp only while the live view is active.
    if (m_activeView == 0) {
        m_caption->SetImage(LampPixmap(k));
    }
}

void CMainFrame::OnTimer(int timerId)
{
    // With a device, both timers go to it; without one and with automatic reading on, each lamp
    // tick shows lamp 8.
    if (m_device != nullptr) {
        m_device->OnTimer(timerId);
    } else if (timerId == 2 && m_services.settings.EnAutoReadParam != 0) {
        ShowLamp(8);
    }
    if (timerId == 2) {
        // The frame's idle update: command states and the device pane.
        UpdateCommandStates();
        UpdateDevicePane();
    }
}

QString CMainFrame::DevicePaneText() const
{
    return m_deviceLabel->text();
}

void CMainFrame::UpdateDevicePane()
{
    const FrameDevice* device = m_device;
    QString text;
    if (device != nullptr && device->IsConnected()) {
        // Connected or disconnected by the status check, with unplugged overriding both.
        TextId state =
            device->StatusValid() ? TextId::AppPaneConnected : TextId::AppPaneDisconnected;
        if (device->Unplugged()) {
            state = TextId::AppPaneUnplugged;
        }
        text = QTextArgs(TextId::AppPaneDeviceFormat, {device->DeviceName(), QText(state)});
    } else {
        text = QText(TextId::AppPaneNoDevice);
    }
    // Set only on a change, ignoring case, since this runs ten times a second.
    if (text.compare(m_lastPaneText, Qt::CaseInsensitive) != 0) {
        m_lastPaneText = text;
        m_deviceLabel->setText(text);
    }
}

void CMainFrame::OnCommand(int commandId)
{
    MakeViewsToCome();
    // Ranges first: recent files, then looks, then single commands, and device commands last.
    if (commandId >= IdRecentFileFirst && commandId <= IdRecentFileLast) {
        OpenRecentFile(commandId - IdRecentFileFirst);
        return;
    }
    if (commandId >= IdAppLookFirst && commandId <= IdAppLookLast) {
        OnAppLook(commandId);
        return;
    }
    switch (commandId) {
    case IdFileOpen:
        OnOpen();
        return;
    case IdAppExit:
        close();
        return;
    case IdAppAbout:
        ShowAbout();
        return;
    case IdCustomize:
        OnCustomize();
        return;
    case IdViewCommunication:
    case IdViewDataView:
    case IdViewHelp:
    case IdViewLibrary:
        SwitchView(commandId);
        return;
    case IdExport:
        if (m_recordPage != nullptr) {
            m_recordPage->Export();
        }
        return;
    case IdCopyTrend:
        if (m_recordPage != nullptr) {
            m_recordPage->CopyTrend();
        }
        return;
    case IdReport:
        if (m_recordPage != nullptr) {
            m_recordPage->ShowReport();
        }
        return;
    default:
        break;
    }
    // Whatever is left is tried as a device command, run only when a device exists and enables it.
    const std::optional<DeviceCommand> command = DeviceCommandOf(commandId);
    if (m_device != nullptr && command && m_device->IsCommandEnabled(*command)) {
        m_device->RunCommand(*command);
    }
    UpdateCommandStates();
    UpdateDevicePane();
}

void CMainFrame::OnAppLook(int id)
{
    // A wait cursor while the look is applied and stored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_services.applicationLook = id;
    ApplyAppLook(id);
    SaveApplicationLook(m_services.store, id);
    UpdateCommandStates();
    update();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A declined question keeps the window open and saves nothing.
    if (!m_services.prompts.Message(this, BoxKind::Question, QText(TextId::AppExitQuestion))) {
        event->ignore();
        return;
    }
    // The size is remembered for the next start.
    m_services.settings.Cx = width();
    m_services.settings.Cy = height();
    if (m_device != nullptr) {
        m_device->Close();
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Only URL drags that allow copying are accepted.
    if (event->mimeData()->hasUrls() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    raise();
    activateWindow();
    OpenDroppedFiles(DroppedLocalFiles(*event->mimeData()));
    // Opening only reads: a Move the source proposes could make a file
    // manager delete the user's original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CMainFrame::OpenDroppedFiles(const QStringList& paths)
{
    // Several files go to the studies only when something listens to StudyRequested; otherwise
    // each is opened in turn, and every one that opens joins the recent list.
    if (paths.size() > 1 &&
        isSignalConnected(QMetaMethod::fromSignal(&CMainFrame::StudyRequested))) {
        emit StudyRequested(paths);
        return;
    }
    for (const QString& path : paths) {
        if (OpenRecord(path)) {
            AddRecentFile(path);
        }
    }
}
