// The main window's actions, menus, toolbar, status bar and "Shortcuts" bar.
#include "app/AppIcons.h"
#include "app/AppLooks.h"
#include "app/AppPrompts.h"
#include "app/AppSettings.h"
#include "app/CommandIds.h"
#include "app/FrameDevice.h"
#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "app/ViewPorts.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace {

// One row of the command table: a command number with the text ids for its menu entry and its
// prompt. CreateActions turns each row into an action through AddAction.
struct CommandText
{
    // Either a plain command id or a device command's number from CommandNumber, so both kinds
    // share one key space in m_actions.
    int id;
    TextId menu;   // menu text
    // AddAction splits this at the first newline: the part before it becomes the status tip and
    // the part after it the tooltip.
    TextId prompt; // "prompt\ntooltip"
};

// The rows are created in this order, but the menus and the toolbar place the actions by id, not
// by position here. Refresh, Stop Recording, Customize, the looks and the views are added after
// this table.
constexpr std::array kCommands{
    CommandText{IdFileOpen, TextId::AppMenuOpen, TextId::AppPromptOpen},
    CommandText{IdExport, TextId::AppMenuExport, TextId::AppPromptExport},
    CommandText{IdCopyTrend, TextId::AppMenuCopyTrend, TextId::AppPromptCopyTrend},
    CommandText{IdReport, TextId::AppMenuReport, TextId::AppPromptReport},
    CommandText{IdAppExit, TextId::AppMenuExit, TextId::AppPromptExit},
    CommandText{CommandNumber(DeviceCommand::Connect), TextId::AppMenuConnect,
                TextId::AppPromptConnect},
    CommandText{CommandNumber(DeviceCommand::Disconnect), TextId::AppMenuDisconnect,
                TextId::AppPromptDisconnect},
    CommandText{CommandNumber(DeviceCommand::ReadParameters), TextId::AppMenuReadParameters,
                TextId::AppPromptReadParameters},
    CommandText{CommandNumber(DeviceCommand::SetParameters), TextId::AppMenuSetParameters,
                TextId::AppPromptSetParameters},
    CommandText{CommandNumber(DeviceCommand::SetTime), TextId::AppMenuSetTime,
                TextId::AppPromptSetTime},
    CommandText{CommandNumber(DeviceCommand::DataDownload), TextId::AppMenuDataDownload,
                TextId::AppPromptDataDownload},
    CommandText{IdViewToolBar, TextId::AppMenuToolBar, TextId::AppPromptToolBar},
    CommandText{IdViewStatusBar, TextId::AppMenuStatusBar, TextId::AppPromptStatusBar},
    CommandText{IdViewCaptionBar, TextId::AppMenuCaptionBar, TextId::AppPromptCaptionBar},
    CommandText{IdAppAbout, TextId::AppMenuAbout, TextId::AppPromptAbout},
};

// Device commands: enabled only by the device link's rules.
constexpr std::array kDeviceCommands{DeviceCommand::Connect,        DeviceCommand::Disconnect,
                                     DeviceCommand::ReadParameters, DeviceCommand::SetParameters,
                                     DeviceCommand::SetTime,        DeviceCommand::DataDownload,
                                     DeviceCommand::Refresh,        DeviceCommand::StopRecording};

// Menu texts carry their shortcut after a tab, as the program's menus do;
// Qt takes the shortcut from the action instead.
QString MenuTextOnly(const QString& text)
{
    // indexOf gives -1 when there is no tab, so such text passes through unchanged;
    // "&Open...\tCtrl+O" becomes "&Open...".
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? text : text.left(tab);
}

} // namespace

QAction* CMainFrame::AddAction(int id, const QString& text, const QString& prompt)
{
    // The frame owns the action. The shortcut written after the tab is dropped here, so a key
    // sequence exists only where one is set explicitly, as for Open and Help.
    auto* action = new QAction(MenuTextOnly(text), this);
    // The triggered lambda below captures id itself, so dispatch does not read this data.
    action->setData(id);
    const qsizetype cut = prompt.indexOf(u'\n');
    // With prompt "Open a file\nOpen", the status tip is "Open a file" and the tooltip is "Open".
    // Without a newline, the whole prompt is the status tip.
    action->setStatusTip(cut < 0 ? prompt : prompt.left(cut));
    // With no newline, for example with an empty prompt, the tooltip is the menu text without
    // ampersands: "&Data View" gives "Data View". remove works on the copy that MenuTextOnly
    // returns.
    action->setToolTip(cut < 0 ? MenuTextOnly(text).remove(u'&') : prompt.mid(cut + 1));
    action->setIcon(CommandIcon(id));
    action->setIconVisibleInMenu(false);
    // Each action sends its own id to OnCommand; CreateActions later cuts this link for the three
    // bar toggles.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // insert replaces an earlier action with the same id, so ids must be unique across the table,
    // the looks and the views. Otherwise the map keeps only the last action while the earlier one
    // stays alive and connected.
    m_actions.insert(id, action);
    return action;
}

void CMainFrame::CreateActions()
{
    for (const CommandText& command : kCommands) {
        AddAction(command.id, QText(command.menu), QText(command.prompt));
    }
    // Refresh and Stop Recording are in the Communication menu too, so the
    // keyboard reaches every device command.
    AddAction(CommandNumber(DeviceCommand::Refresh), QText(TextId::AppMenuRefresh),
              QText(TextId::AppPromptRefresh));
    // With an empty prompt, Stop Recording gets no status tip, and its tooltip is its menu text.
    AddAction(CommandNumber(DeviceCommand::StopRecording), QText(TextId::AppMenuStopRecording),
              QString());
    // Customize is reached only through the bars' context menu in createPopupMenu, not through a
    // menu built here.
    AddAction(IdCustomize, QText(TextId::AppToolbarCustomize), QString());
    // operator[] would insert a null entry for a missing id; every id used here was created above.
    m_actions[IdFileOpen]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // These roles let Qt move Exit and About to the platform's usual place, such as the
    // application menu on macOS.
    m_actions[IdAppExit]->setMenuRole(QAction::QuitRole);
    m_actions[IdAppAbout]->setMenuRole(QAction::AboutRole);

    // The bars start visible, so their toggles start checked. CreateToolBar and CreateStatusBar
    // connect toggled to the bars' visibility.
    for (int id : {IdViewToolBar, IdViewStatusBar, IdViewCaptionBar}) {
        m_actions[id]->setCheckable(true);
        m_actions[id]->setChecked(true);
    }
    // These toggle bars directly rather than through OnCommand.
    for (int id : {IdViewToolBar, IdViewStatusBar, IdViewCaptionBar}) {
        // With a null slot, disconnect removes every triggered connection to the frame, which here
        // is only AddAction's OnCommand lambda. It must run before any other such connection is
        // made, or it would remove that one too.
        disconnect(m_actions[id], &QAction::triggered, this, nullptr);
    }

    // Being exclusive, checking one look unchecks the others; UpdateCommandStates checks the one
    // that matches services.applicationLook.
    m_lookGroup = new QActionGroup(this);
    m_lookGroup->setExclusive(true);
    for (int i = 0; i < kAppLookCount; ++i) {
        const AppLook& look = AppLooks()[i];
        QAction* action = AddAction(look.id, QText(look.name), QString());
        action->setStatusTip(QString());
        action->setCheckable(true);
        m_lookGroup->addAction(action);
    }

    // The names follow view indexes 0 to 3, and the ids are IdViewCommunication + i. The four view
    // ids must therefore be consecutive, with the live view at index 0.
    const std::array names{TextId::AppViewCommunication, TextId::AppViewDataView,
                           TextId::AppViewHelp, TextId::AppViewLibrary};
    for (int i = 0; i < kViewCount; ++i) {
        QAction* action = AddAction(IdViewCommunication + i,
                                    QText(names[static_cast<std::size_t>(i)]), QString());
        action->setCheckable(true);
        // This replaces the CommandIcon that AddAction set.
        action->setIcon(ShortcutIcon(i));
    }
    m_actions[IdViewHelp]->setShortcut(QKeySequence(Qt::Key_F1));
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(QText(TextId::AppMenuFile));
    m_fileMenu->addAction(m_actions[IdFileOpen]);
    m_fileMenu->addAction(m_actions[IdExport]);
    m_fileMenu->addAction(m_actions[IdCopyTrend]);
    m_fileMenu->addAction(m_actions[IdReport]);
    m_fileMenu->addSeparator();
    m_recentPlaceholder = m_fileMenu->addAction(QText(TextId::AppMenuRecentFile));
    m_recentPlaceholder->setData(IdRecentFileFirst);
    m_recentPlaceholder->setEnabled(false);
    // This separator marks where the recent entries go: each is inserted just before it, so the
    // entries stay in list order between the placeholder and Exit.
    m_recentEnd = m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[IdAppExit]);

    QMenu* communication = bar->addMenu(QText(TextId::AppMenuCommunication));
    communication->addAction(Action(DeviceCommand::Connect));
    communication->addAction(Action(DeviceCommand::Disconnect));
    communication->addSeparator();
    communication->addAction(Action(DeviceCommand::ReadParameters));
    communication->addAction(Action(DeviceCommand::SetParameters));
    communication->addAction(Action(DeviceCommand::SetTime));
    communication->addAction(Action(DeviceCommand::Refresh));
    communication->addSeparator();
    communication->addAction(Action(DeviceCommand::StopRecording));
    communication->addAction(Action(DeviceCommand::DataDownload));

    QMenu* view = bar->addMenu(QText(TextId::AppMenuView));
    view->addAction(m_actions[IdViewToolBar]);
    view->addAction(m_actions[IdViewStatusBar]);
    view->addAction(m_actions[IdViewCaptionBar]);
    // A closed Shortcuts bar could not be brought back without this.
    QAction* shortcuts = m_shortcuts->toggleViewAction();
    shortcuts->setText(QText(TextId::AppMenuShortcutsBar));
    shortcuts->setStatusTip(QString());
    view->addAction(shortcuts);
    view->addSeparator();
    QMenu* looks = view->addMenu(QText(TextId::AppMenuApplicationLook));
    looks->addActions(m_lookGroup->actions());

    QMenu* help = bar->addMenu(QText(TextId::AppMenuHelp));
    help->addAction(m_actions[IdAppAbout]);
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QText(TextId::AppToolbarStandard), this);
    // QMainWindow's saveState and restoreState identify bars by object name.
    m_toolBar->setObjectName(QStringLiteral("StandardToolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    // FillToolBar reads m_actions and the settings, so CreateActions must run first.
    FillToolBar();
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    QAction* toggle = m_actions[IdViewToolBar];
    // These two connections link the toggle and the toolbar both ways. Closing the bar from its
    // context menu unchecks the menu entry, and setChecked with an unchanged value emits no
    // toggled, so they do not loop.
    connect(toggle, &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    connect(m_toolBar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

namespace {

// The Standard toolbar's buttons, a separator between groups.
constexpr int Number(DeviceCommand command)
{
    // Same result as CommandNumber, under a shorter name for the table below.
    return CommandNumber(command);
}

// Five groups of two ids each; 0 fills the last group, which holds only About, so no real command
// may have id 0.
constexpr std::array<std::array<int, 2>, 5> kToolBarGroups{
    {{Number(DeviceCommand::Connect), Number(DeviceCommand::Disconnect)},
     {IdFileOpen, IdExport},
     {Number(DeviceCommand::DataDownload), Number(DeviceCommand::SetParameters)},
     {Number(DeviceCommand::SetTime), Number(DeviceCommand::Refresh)},
     {IdAppAbout, 0}}};

} // namespace

QList<QAction*> CMainFrame::ToolBarCommands() const
{
    QList<QAction*> commands;
    for (const auto& group : kToolBarGroups) {
        for (const int id : group) {
            if (id != 0) {
                // Hidden commands are included here; the Customize dialog gets this full list and
                // the hidden set separately.
                commands << m_actions[id];
            }
        }
    }
    return commands;
}

void CMainFrame::FillToolBar()
{
    // clear only takes the actions off the toolbar; the frame still owns them.
    m_toolBar->clear();
    const QSet<int>& hidden = m_services.settings.ToolbarHidden;
    bool anyShown = false;
    for (const auto& group : kToolBarGroups) {
        // A separator only between shown groups, never at an end.
        bool separatorDue = anyShown;
        for (const int id : group) {
            if (id == 0 || hidden.contains(id)) {
                continue;
            }
            if (separatorDue) {
                m_toolBar->addSeparator();
                separatorDue = false;
            }
            m_toolBar->addAction(m_actions[id]);
            anyShown = true;
        }
    }
}

QMenu* CMainFrame::createPopupMenu()
{
    // The base class returns null when there are no toolbars or dock widgets; then there is no
    // context menu to extend.
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    menu->addSeparator();
    // The caller owns the returned menu; the Customize action stays owned by the frame.
    menu->addAction(m_actions[IdCustomize]);
    return menu;
}

void CMainFrame::OnCustomize()
{
    AppSettings& settings = m_services.settings;
    // An empty result leaves both the setting and the toolbar unchanged.
    const std::optional<QSet<int>> hidden =
        m_services.prompts.CustomizeToolbar(this, ToolBarCommands(), settings.ToolbarHidden);
    if (hidden) {
        settings.ToolbarHidden = *hidden;
        FillToolBar();
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    auto* ready = new QLabel(QText(TextId::AppReady), bar);
    // A stretch of 1 lets the ready label take the spare width, keeping the device pane at the
    // right edge as a permanent widget.
    bar->addWidget(ready, 1);

    auto* pane = new QWidget(bar);
    pane->setObjectName(QStringLiteral("DevicePane"));
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    m_lampLabel = new QLabel(pane);
    m_lampLabel->setFixedSize(16, 16);
    m_deviceLabel = new QLabel(pane);
    // The pane is as wide as a run of blanks, wider in the English edition.
    const int blanks = CurrentEdition() == Edition::Chinese ? 17 : 33;
    m_deviceLabel->setMinimumWidth(
        m_deviceLabel->fontMetrics().horizontalAdvance(QString(blanks, u' ')));
    layout->addWidget(m_lampLabel);
    layout->addWidget(m_deviceLabel, 1);
    bar->addPermanentWidget(pane);

    QAction* toggle = m_actions[IdViewStatusBar];
    // Linked one way only, so the menu check is not updated when the status bar is hidden by other
    // means.
    connect(toggle, &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::CreateShortcutsBar()
{
    m_shortcuts = new QDockWidget(QText(TextId::AppShortcuts), this);
    m_shortcuts->setObjectName(QStringLiteral("ShortcutsBar"));
    m_shortcuts->setAllowedAreas(Qt::AllDockWidgetAreas);
    auto* pane = new QWidget(m_shortcuts);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    for (int i = 0; i < kViewCount; ++i) {
        auto* button = new QToolButton(pane);
        // The button shows the action's text, icon, enabled and checked state and triggers it.
        // This is how UpdateCommandStates reaches the shortcut buttons.
        button->setDefaultAction(m_actions[IdViewCommunication + i]);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(64);
        layout->addWidget(button);
        m_shortcutButtons[static_cast<std::size_t>(i)] = button;
    }
    layout->addStretch(1);
    m_shortcuts->setWidget(pane);
    m_shortcuts->setMinimumWidth(150);
    addDockWidget(Qt::LeftDockWidgetArea, m_shortcuts);
    // Sets the starting width to match the 150-pixel minimum.
    resizeDocks({m_shortcuts}, {150}, Qt::Horizontal);
}

void CMainFrame::UpdateCommandStates()
{
    for (const DeviceCommand command : kDeviceCommands) {
        // With no device link, every device command is disabled.
        Action(command)->setEnabled(m_device != nullptr && m_device->IsCommandEnabled(command));
    }
    // Export, Copy Trend and Report all share this one condition from the record page.
    const bool canExport = m_recordPage != nullptr && m_recordPage->CanExport();
    m_actions[IdExport]->setEnabled(canExport);
    m_actions[IdCopyTrend]->setEnabled(canExport);
    m_actions[IdReport]->setEnabled(canExport);
    for (int i = 0; i < kViewCount; ++i) {
        QAction* action = m_actions[IdViewCommunication + i];
        // A view command is enabled when its page exists, or while SetViewsToCome's function is
        // still pending, so that the first use can build the pages.
        action->setEnabled(m_views[static_cast<std::size_t>(i)] != nullptr || m_viewsToCome);
        action->setChecked(i == m_activeView);
    }
    // value() returns null for an unknown look id, and then nothing is checked.
    if (QAction* look = m_actions.value(m_services.applicationLook)) {
        look->setChecked(true);
    }
}

void CMainFrame::RebuildRecentMenu()
{
    // Each rebuild makes new actions, so the previous ones are removed and deleted first. The
    // placeholder and m_recentEnd persist.
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        delete action;
    }
    m_recentActions.clear();
    const QStringList& entries = m_services.recent.Entries();
    m_recentPlaceholder->setVisible(entries.isEmpty());
    for (int k = 0; k < entries.size(); ++k) {
        const QString shown = DisplayPath(QDir::toNativeSeparators(entries[k]));
        // The leading "&1" gives each entry a mnemonic: k = 0 shows "&1 " followed by the path.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(k + 1).arg(shown), m_fileMenu);
        action->setData(IdRecentFileFirst + k);
        action->setStatusTip(QText(TextId::AppPromptRecentFile));
        // An entry's command is IdRecentFileFirst plus its index; the third entry sends
        // IdRecentFileFirst + 2.
        connect(action, &QAction::triggered, this, [this, k] { OnCommand(IdRecentFileFirst + k); });
        // Inserting before the end separator keeps the entries in list order.
        m_fileMenu->insertAction(m_recentEnd, action);
        m_recentActions.append(action);
    }
}
