#pragma once

#include "app/DeviceShell.h"
#include "app/FrameServices.h"
#include "browser/RecordSession.h"
#include "device/DeviceCommand.h"

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class CCaptionBar;
class CDlgWaitInfo;
class CHelpView;
class FrameDevice;
class RecordPage;
class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;

// The program's single top-level window: menus, toolbar, status bar, the
// "Shortcuts" bar, the caption bar and the three views, one shown at a time.
// It reaches the program only through its services and the device link only
// through FrameDevice. The shown record is its record session, which the
// record page shares. GUI thread only.
class CMainFrame : public QMainWindow, public DeviceShell
{
    Q_OBJECT
public:
    static constexpr int kViewCount = 4; // the Library view is the fourth

    explicit CMainFrame(FrameServices services, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The device link the commands go to; null (the default) disables them.
    // It must outlive the window or be cleared first.
    void SetDevice(FrameDevice* device);
    // Puts the pages in place (live view, record browser, help); a null page
    // is left for a later call to give. The live view, when given, is shown.
    void CreateViews(QWidget* liveView, RecordPage* recordPage, CHelpView* helpView);
    // The record library's page, after CreateViews; without it the view stays disabled.
    void AddLibraryView(QWidget* library);
    // For a window shown before its other pages exist: `make` creates them
    // (it calls CreateViews and AddLibraryView). Until it ran, their commands
    // look enabled as they will be, and the first that needs a page runs it.
    void SetViewsToCome(std::function<void()> make);
    // Runs what SetViewsToCome gave, once; no effect otherwise.
    void MakeViewsToCome();
    // The library's verdict on the file at `path`: a modified shown record
    // gets "modified since download" after the Data View's caption. A verdict
    // on a file no longer shown is dropped.
    void SetRecordIntegrity(const QString& path, RecordIntegrity integrity);
    void SwitchView(int commandId);
    bool OpenRecord(const QString& path);
    void RebuildRecentMenu();
    // Opens recent entry k; an entry that cannot be opened leaves the list.
    void OpenRecentFile(int k);
    void AddRecentFile(const QString& path);
    void OnCommand(int commandId);
    // Files dropped onto the window: several make a study when one is
    // hooked up (StudyRequested), else each is opened in order.
    void OpenDroppedFiles(const QStringList& paths);

    // DeviceShell
    QWidget* DialogParent() override { return this; }
    CDlgWaitInfo& WaitWindow() override { return *m_waitDialog; }
    bool IsLiveViewShown() const override { return m_activeView == 0; }
    void ShowLiveView() override;
    void ShowRecordBrowser() override;
    void ShowLamp(int k) override;
    // Enables and checks the actions by the current state.
    void UpdateCommandStates() override;
    void UpdateDevicePane() override;
    void UpdateCaption() override;
    void RecordSaved(const QString& path) override;
    void RecordDownloaded(const TestRecord& record, const QString& path) override;
    void ShowDeviceNotice(const QString& text) override;

    QAction* Action(int commandId) const { return m_actions.value(commandId); }
    QAction* Action(DeviceCommand command) const { return Action(CommandNumber(command)); }
    int ActiveView() const { return m_activeView; }
    QWidget* View(int index) const { return m_views[static_cast<std::size_t>(index)]; }
    QString DocumentTitle() const { return m_documentTitle; }
    QString CaptionText() const;
    QString DevicePaneText() const;
    int LampIndex() const { return m_lampIndex; }
    CDlgWaitInfo* WaitDialog() const { return m_waitDialog; }
    QToolBar* StandardToolBar() const { return m_toolBar; }
    QDockWidget* ShortcutsBar() const { return m_shortcuts; }
    CCaptionBar* CaptionBar() const { return m_caption; }
    QMenu* FileMenu() const { return m_fileMenu; }
    // The shown record: file, range, statistics, remarks.
    const RecordSession& Session() const { return *m_session; }

    // The bars' context menu, with Customize... at its end.
    QMenu* createPopupMenu() override;

signals:
    // A record file was opened, or saved by the program, at `path`.
    void RecordOpened(const QString& path);
    void RecordFileSaved(const QString& path);
    // Several record files to compare in a study.
    void StudyRequested(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Built in MainFrameBars.cpp.
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateShortcutsBar();
    QAction* AddAction(int id, const QString& text, const QString& prompt);

    void OnOpen();
    void ShowAbout();
    void OnCustomize();
    // The Standard toolbar's commands in order, and the toolbar rebuilt
    // without the ones the user hid.
    QList<QAction*> ToolBarCommands() const;
    void FillToolBar();
    void OnAppLook(int id);
    void OnTimer(int timerId);
    QString ViewName(int index) const;
    QPixmap CaptionImage(int index) const;
    QString RecordPathText() const;
    // The shown record's signatures for the caption, read again only when
    // its file or FILE.sig changed.
    QString SignatureCaption();

    FrameServices m_services;
    // Shared with the record page, which may outlive the frame's members
    // while Qt destroys the children.
    std::shared_ptr<RecordSession> m_session = std::make_shared<RecordSession>();
    FrameDevice* m_device = nullptr;
    QMap<int, QAction*> m_actions;
    QActionGroup* m_lookGroup = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QAction* m_recentEnd = nullptr;
    QList<QAction*> m_recentActions;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_shortcuts = nullptr;
    std::array<QToolButton*, kViewCount> m_shortcutButtons{};
    CCaptionBar* m_caption = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<QWidget*, kViewCount> m_views{};
    std::function<void()> m_viewsToCome;
    RecordPage* m_recordPage = nullptr;
    int m_activeView = 0;
    QString m_documentTitle;
    QString m_signatureKey;
    QString m_signatureText;
    QLabel* m_lampLabel = nullptr;
    QLabel* m_deviceLabel = nullptr;
    QString m_lastPaneText;
    int m_lampIndex = -1;
    CDlgWaitInfo* m_waitDialog = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_lampTimer = nullptr;
};
