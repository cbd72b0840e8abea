/*
 * Builds the Library page and ties a catalogue, a background indexer and the table model together.
 * Open opens the catalogue named by the setting, starts a LibraryWorker on its own thread, watches
 * the catalogue's folder trees and starts a refresh pass; Close cancels, joins and drops them, and
 * Reopen runs both for a new setting. Indexing requests go through StartPass, which counts passes
 * and locks the folder buttons until OnPassFinished sees the count reach zero and reloads the
 * table. Reload rebuilds a CatalogueFilter from the filter widgets, and a timer gathers the folder
 * changes the watcher reports into a single refresh.
 */
#include "catalogue/widgets/LibraryView.h"

#include "catalogue/RecordCache.h"
#include "catalogue/widgets/CatalogueSettingsDialog.h"
#include "catalogue/widgets/LibraryTableModel.h"
#include "catalogue/widgets/LibraryWorker.h"
#include "catalogue/widgets/WatchedFoldersDialog.h"
#include "model/DeviceModel.h"
#include "model/TimeText.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// A changed folder is indexed again this long after its last change, so a
// copy of many files is one pass; well inside the 5 s a user waits.
constexpr int kWatchDelayMs = 1000;
// Typing restarts this single-shot timer, so the table is reloaded once per pause in typing rather
// than on every key.
constexpr int kSearchDelayMs = 150;

} // namespace

LibraryView::LibraryView(const QString& setting, QWidget* parent, Opening opening)
    : QWidget(parent), m_setting(setting)
{
    BuildLayout();
    // With Now the catalogue opens inside the constructor; otherwise opening waits for the event
    // loop, so the constructor returns first.
    if (opening == Opening::Now) {
        Open();
        return;
    }
    // While this is set, StartPass and AddFolders queue their calls in m_afterOpening instead of
    // running them before the worker exists.
    m_opening = true;
    QTimer::singleShot(0, this, [this] {
        m_opening = false;
        Open();
        WatchFolder(m_dataFolder);
        // Replays the queued calls in the order they came, now that the worker exists; exchange
        // empties the list before it is walked.
        for (const std::function<void()>& call : std::exchange(m_afterOpening, {})) {
            call();
        }
    });
}

LibraryView::~LibraryView()
{
    // Joins the indexer thread before the widget's members are destroyed.
    Close();
}

void LibraryView::Open()
{
    std::string error;
    // On failure the page keeps its controls disabled and shows the reason.
    m_catalogue = Catalogue::Open(m_setting.toStdString(), &error);
    if (!m_catalogue) {
        ShowUnavailable(QString::fromStdString(error));
        return;
    }
    m_unavailable->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_addFolder, m_rebuild, m_folders, m_search,
                                                      m_modelFilter, m_dates, m_excursions}) {
        w->setEnabled(true);
    }
    // Cleared before the new worker starts, since Close or CancelIndexing may have left it set.
    m_cancel.store(false);
    m_thread = std::make_unique<QThread>();
    m_worker = new LibraryWorker(m_setting, &m_cancel);
    m_worker->moveToThread(m_thread.get());
    // The worker is deleted once the thread's event loop ends, which Close waits for.
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    // Each Open takes a new generation, and Close raises it too, so Progress and PassFinished
    // signals still queued from a closed worker are dropped instead of changing the new pass
    // count.
    const int generation = ++m_generation;
    connect(m_worker, &LibraryWorker::Progress, this, [this, generation](int done, int total) {
        if (generation == m_generation) {
            OnProgress(done, total);
        }
    });
    connect(m_worker, &LibraryWorker::PassFinished, this,
            [this, generation](bool cancelled, const QString& why) {
                if (generation == m_generation) {
                    OnPassFinished(cancelled, why);
                }
            });
    connect(m_worker, &LibraryWorker::RecordChecked, this, &LibraryView::RecordChecked);
    m_thread->setObjectName(QStringLiteral("library indexer"));
    m_thread->start();
    WatchCatalogueFolders();
    Reload();
    // The first pass refreshes what the catalogue holds; the call is queued to the worker's
    // thread.
    StartPass([this] { QMetaObject::invokeMethod(m_worker, &LibraryWorker::Refresh); });
}

void LibraryView::Close()
{
    // Turns away signals still in flight from the old worker.
    ++m_generation;
    if (m_thread) {
        // The worker was given this flag, so it is raised before the thread is asked to quit and
        // then joined.
        m_cancel.store(true);
        m_thread->quit();
        m_thread->wait(); // the worker is deleted as the thread ends
        m_thread.reset();
    }
    m_worker = nullptr;
    // The model drops its pointer before the catalogue it points to is destroyed.
    m_model->SetSource(nullptr, {});
    m_catalogue.reset();
    // Pass bookkeeping starts over, since the old worker's PassFinished signals are now ignored.
    m_passes = 0;
    m_busy = false;
    m_refreshPending = false;
    m_progress->setVisible(false);
    m_cancelButton->setEnabled(false);
}

bool LibraryView::Reopen(const QString& setting)
{
    Close();
    // Every watched folder is dropped because the new catalogue may hold other folders; Open
    // watches its folders again.
    if (const QStringList watched = m_watcher->directories(); !watched.isEmpty()) {
        m_watcher->removePaths(watched);
    }
    m_status->clear();
    m_setting = setting;
    Open();
    // The data folder is offered to the new catalogue as it was to the first.
    WatchFolder(m_dataFolder);
    return Available();
}

void LibraryView::ShowSettings()
{
    CatalogueSettingsDialog dialog(m_setting, this);
    // Cancel, or the same setting while a catalogue is open, changes nothing; the same setting is
    // reopened when the catalogue is unavailable, as a retry.
    if (dialog.exec() != QDialog::Accepted || (dialog.Setting() == m_setting && Available())) {
        return;
    }
    const QString setting = dialog.Setting();
    emit SettingChosen(setting);
    Reopen(setting);
}

void LibraryView::BuildLayout()
{
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QText(TextId::CatSearchPlaceholder));
    m_search->setClearButtonEnabled(true);
    m_modelFilter = new QComboBox(this);
    m_modelFilter->addItem(QText(TextId::CatFilterAllModels));
    // Index 0 is "all models", so Reload filters by model only for an index above 0.
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        m_modelFilter->addItem(ToQString(ModelPrefix(model)));
    }
    m_dates = new QCheckBox(QText(TextId::CatFilterDates), this);
    m_from = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    m_to = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    m_excursions = new QCheckBox(QText(TextId::CatFilterExcursions), this);
    m_addFolder = new QPushButton(QText(TextId::CatAddFolder), this);
    m_rebuild = new QPushButton(QText(TextId::CatRebuild), this);
    m_cancelButton = new QPushButton(QText(TextId::CatCancel), this);
    m_cancelButton->setEnabled(false);
    m_settings = new QPushButton(QText(TextId::CatSettings), this);
    m_folders = new QPushButton(QText(TextId::CatFolders), this);
    m_compare = new QPushButton(QText(TextId::CatCompare), this);
    m_compare->setToolTip(QText(TextId::CatCompareTip));
    m_progress = new QProgressBar(this);
    m_progress->setVisible(false);
    m_status = new QLabel(this);
    m_unavailable = new QLabel(this);
    m_unavailable->setWordWrap(true);
    m_unavailable->setVisible(false);
    m_unavailable->setStyleSheet(QStringLiteral("color: #a00000;"));

    m_model = new LibraryTableModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model); // sorted by the database, read as it scrolls
    m_table->setSortingEnabled(true);
    // Calls the model's sort before any source is set, so the first page is read newest run first.
    m_table->sortByColumn(LibraryTableModel::ColumnStart, Qt::DescendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection); // several for Compare
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false); // Tab moves on to the next control
    // Sized from a sample text, not from the rows: measuring 10,000 rows
    // would cost more than reading them.
    const int timeWidth =
        m_table->fontMetrics().horizontalAdvance(ToQString(IsoLocalTimeText(0))) + 24;
    m_table->setColumnWidth(LibraryTableModel::ColumnStart, timeWidth);
    m_table->setColumnWidth(LibraryTableModel::ColumnEnd, timeWidth);

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_search, 2);
    filters->addWidget(m_modelFilter);
    filters->addWidget(m_dates);
    filters->addWidget(new QLabel(QText(TextId::CatFilterFrom), this));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QText(TextId::CatFilterTo), this));
    filters->addWidget(m_to);
    filters->addWidget(m_excursions);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_addFolder);
    actions->addWidget(m_rebuild);
    actions->addWidget(m_folders);
    actions->addWidget(m_compare);
    actions->addWidget(m_progress, 1);
    actions->addWidget(m_cancelButton);
    actions->addStretch();
    actions->addWidget(m_status);
    actions->addWidget(m_settings);
    // The records are the first of the page's tabs; the tab bar shows once
    // another page (the audit trail) is added.
    auto* records = new QWidget(this);
    auto* layout = new QVBoxLayout(records);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addLayout(actions);
    layout->addWidget(m_unavailable);
    layout->addWidget(m_table, 1);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(records, QText(TextId::AuditRecordsTab));
    // Hidden while the records are the only tab; AddPage shows it.
    m_tabs->tabBar()->setVisible(false);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &LibraryView::Reload);
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    // Choices in the other filters reload at once, without the typing delay.
    connect(m_modelFilter, &QComboBox::currentIndexChanged, this, &LibraryView::Reload);
    connect(m_excursions, &QCheckBox::toggled, this, &LibraryView::Reload);
    connect(m_dates, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        Reload();
    });
    connect(m_from, &QDateEdit::dateChanged, this, &LibraryView::Reload);
    connect(m_to, &QDateEdit::dateChanged, this, &LibraryView::Reload);
    connect(m_addFolder, &QPushButton::clicked, this, &LibraryView::OnAddFolder);
    connect(m_rebuild, &QPushButton::clicked, this, &LibraryView::Rebuild);
    connect(m_cancelButton, &QPushButton::clicked, this, &LibraryView::CancelIndexing);
    connect(m_settings, &QPushButton::clicked, this, &LibraryView::ShowSettings);
    connect(m_folders, &QPushButton::clicked, this, &LibraryView::ShowFolders);
    connect(m_compare, &QPushButton::clicked, this, &LibraryView::CompareSelected);
    connect(m_table, &QTableView::customContextMenuRequested, this, &LibraryView::ShowContextMenu);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    // Enter opens the current row too; taken here rather than from the view's
    // "activated", which some desktops emit on a single click.
    m_table->installEventFilter(this);

    m_watcher = new QFileSystemWatcher(this);
    m_watchTimer = new QTimer(this);
    m_watchTimer->setSingleShot(true);
    m_watchTimer->setInterval(kWatchDelayMs);
    // Changes gather in a set, so a folder changed many times within the delay is handled once;
    // each change restarts the timer.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        m_changedFolders.insert(folder);
        m_watchTimer->start();
    });
    connect(m_watchTimer, &QTimer::timeout, this, [this] {
        // A changed folder may have a new subfolder: it is watched from now on.
        for (const QString& folder : std::exchange(m_changedFolders, {})) {
            // A folder deleted since its change is not watched.
            if (QFileInfo(folder).isDir()) {
                WatchTree(folder);
            }
        }
        // During a pass the refresh is only marked; OnPassFinished starts it when the last pass
        // ends, so changes seen mid-pass still lead to a refresh without stacking passes.
        if (m_busy) {
            m_refreshPending = true;
            return;
        }
        StartPass([this] { QMetaObject::invokeMethod(m_worker, &LibraryWorker::Refresh); });
    });
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only with a current row is the key taken; returning true keeps it from the table.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            OpenRow(m_table->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryView::ShowUnavailable(const QString& reason)
{
    // A server's message comes in lines indented for a terminal.
    m_unavailable->setText(QTextArgs(TextId::CatUnavailable, {reason.simplified()}));
    m_unavailable->setVisible(true);
    // The same widgets Open enables; Settings stays usable so that another catalogue can be
    // chosen.
    for (QWidget* w : std::initializer_list<QWidget*>{m_addFolder, m_rebuild, m_folders, m_search,
                                                      m_modelFilter, m_dates, m_excursions}) {
        w->setEnabled(false);
    }
}

void LibraryView::Reload()
{
    if (!m_catalogue) {
        return;
    }
    CatalogueFilter filter;
    filter.text = m_search->text().trimmed().toStdString();
    if (m_modelFilter->currentIndex() > 0) {
        filter.model = m_modelFilter->currentText().toStdString();
    }
    if (m_dates->isChecked()) {
        // The range runs from the start of the From day to the start of the day after To, so the
        // whole To day counts; e.g. From and To both on one day cover that local day's 24 hours.
        filter.from = m_from->date().startOfDay().toSecsSinceEpoch();
        filter.to = m_to->date().addDays(1).startOfDay().toSecsSinceEpoch();
    }
    filter.excursionsOnly = m_excursions->isChecked();
    m_model->SetSource(m_catalogue.get(), filter);
    // Total is the filter's full count, not the rows paged in so far.
    QString status = m_model->Total() == 1
                         ? QText(TextId::CatRecordCountOne)
                         : QTextArgs(TextId::CatRecordCount, {QString::number(m_model->Total())});
    // Files the catalogue refused are counted in the status and listed with their reasons in its
    // tooltip.
    const std::vector<RefusedFile> refused = m_catalogue->Refused();
    QStringList why;
    for (const RefusedFile& file : refused) {
        why << QStringLiteral("%1: %2").arg(QString::fromStdString(file.path),
                                            QString::fromStdString(file.reason));
    }
    if (!refused.empty()) {
        status += QStringLiteral(" · ") +
                  QTextArgs(TextId::CatRefusedCount, {QString::number(refused.size())});
    }
    m_status->setText(status);
    m_status->setToolTip(why.join('\n'));
}

void LibraryView::StartPass(const std::function<void()>& job)
{
    // Before the deferred open has run, the job is queued and goes through StartPass once the
    // worker exists.
    if (m_opening) {
        m_afterOpening.push_back([this, job] { StartPass(job); });
        return;
    }
    if (!m_worker) {
        return;
    }
    // Each start raises the count that OnPassFinished lowers, so overlapping passes keep the
    // buttons locked until the last one ends.
    ++m_passes;
    m_busy = true;
    m_cancelButton->setEnabled(true);
    m_addFolder->setEnabled(false);
    m_rebuild->setEnabled(false);
    job();
}

void LibraryView::OnProgress(int done, int total)
{
    m_progress->setVisible(true);
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progress->setFormat(
        QTextArgs(TextId::CatIndexing, {QString::number(done), QString::number(total)}));
}

void LibraryView::OnPassFinished(bool /*cancelled*/, const QString& error)
{
    // Kept from going below zero.
    m_passes = std::max(0, m_passes - 1);
    // An error is shown even while other passes are still running.
    if (!error.isEmpty()) {
        // Whole lines already: "not updated", "updated only in part", unreadable folders.
        m_unavailable->setText(error);
        m_unavailable->setVisible(true);
    }
    if (m_passes > 0) {
        return;
    }
    m_busy = false;
    m_progress->setVisible(false);
    m_cancelButton->setEnabled(false);
    m_addFolder->setEnabled(true);
    m_rebuild->setEnabled(true);
    // Reloaded after the last pass, so the table and the counts show what was indexed.
    Reload();
    // A refresh put off by the watcher during the passes runs now, and Idle waits until it has
    // finished.
    if (m_refreshPending) {
        m_refreshPending = false;
        StartPass([this] { QMetaObject::invokeMethod(m_worker, &LibraryWorker::Refresh); });
        return;
    }
    emit Idle();
}

void LibraryView::WatchTree(const QString& folder)
{
    QStringList folders{folder};
    // Collects the folder and every folder beneath it.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        folders << it.next();
    }
    const QStringList watchedList = m_watcher->directories();
    const QSet<QString> watched(watchedList.begin(), watchedList.end());
    QStringList fresh;
    for (const QString& f : folders) {
        // Only folders not yet watched are added, so a tree watched twice is not registered again.
        if (!watched.contains(f)) {
            fresh << f;
        }
    }
    if (!fresh.isEmpty()) {
        m_watcher->addPaths(fresh);
    }
}

void LibraryView::WatchCatalogueFolders()
{
    for (const QString& folder : Folders()) {
        if (QFileInfo(folder).isDir()) {
            WatchTree(folder);
        }
    }
}

QStringList LibraryView::Folders() const
{
    QStringList folders;
    if (m_catalogue) {
        for (const std::string& folder : m_catalogue->Folders()) {
            folders << PathFromNative(folder);
        }
    }
    return folders;
}

void LibraryView::AddPage(QWidget* page, const QString& title)
{
    m_tabs->addTab(page, title);
    m_tabs->tabBar()->setVisible(true);
}

bool LibraryView::RemoveFolder(const QString& folder)
{
    if (!m_catalogue) {
        return false;
    }
    if (!m_catalogue->RemoveFolder(FsPathFromPath(folder))) {
        m_unavailable->setText(QString::fromStdString(m_catalogue->LastError()));
        m_unavailable->setVisible(true);
        return false;
    }
    // Its tree is no longer watched, unless another folder holds it.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList unwatched;
    for (const QString& watched : m_watcher->directories()) {
        if (watched == folder || watched.startsWith(prefix)) {
            unwatched << watched;
        }
    }
    if (!unwatched.isEmpty()) {
        m_watcher->removePaths(unwatched);
    }
    // The remaining catalogue folders are watched again, in case one of them lay inside the
    // removed tree.
    WatchCatalogueFolders();
    emit FolderRemoved(folder);
    return true;
}

void LibraryView::SetFolderMemory(std::function<QString()> last,
                                  std::function<void(const QString&)> keep)
{
    m_lastFolder = std::move(last);
    m_keepFolder = std::move(keep);
}

void LibraryView::ShowFolders()
{
    WatchedFoldersDialog dialog(Folders(), this);
    connect(&dialog, &WatchedFoldersDialog::RemoveRequested, this,
            [this, &dialog](const QString& folder) {
                RemoveFolder(folder);
                dialog.SetFolders(Folders());
            });
    dialog.exec();
}

void LibraryView::WatchFolder(const QString& folder)
{
    // Kept even when empty or not a folder, so the deferred open and Reopen use the latest value.
    m_dataFolder = folder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        AddFolders({folder});
    }
}

void LibraryView::AddFolders(const QStringList& folders)
{
    // Before the deferred open has run, the folders are queued and added once the worker exists.
    if (m_opening) {
        m_afterOpening.push_back([this, folders] { AddFolders(folders); });
        return;
    }
    if (!m_worker || folders.isEmpty()) {
        return;
    }
    // Watched before the pass, so changes made while indexing lead to a refresh.
    for (const QString& folder : folders) {
        WatchTree(folder);
    }
    StartPass([this, folders] {
        // The worker pointer and the folder list are copied into the call, which runs on the
        // worker's thread.
        QMetaObject::invokeMethod(m_worker,
                                  [worker = m_worker, folders] { worker->AddFolders(folders); });
    });
}

void LibraryView::Rebuild()
{
    StartPass([this] { QMetaObject::invokeMethod(m_worker, &LibraryWorker::Rebuild); });
}

void LibraryView::CancelIndexing()
{
    // Only raises the flag; the buttons come back when the worker's PassFinished arrives.
    m_cancel.store(true);
}

void LibraryView::CatalogueRecord(const QString& path, bool saved)
{
    // A file in the record cache starts no pass.
    if (IsInRecordCache(FsPathFromPath(path))) {
        return; // a copy of what the catalogue holds already, under another name
    }
    StartPass([this, path, saved] {
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, path, saved] { worker->CatalogueRecord(path, saved); });
    });
}

void LibraryView::OnAddFolder()
{
    // Qt's dialog shows a name that is not UTF-8 with U+FFFD and returns it so.
    const QString start = m_lastFolder ? m_lastFolder() : QString();
    const QString folder = ResolveLossyPath(
        QFileDialog::getExistingDirectory(this, QText(TextId::CatChooseFolder), start));
    if (!folder.isEmpty()) {
        // The chosen folder is handed to the callback set by SetFolderMemory, if there is one.
        if (m_keepFolder) {
            m_keepFolder(folder);
        }
        AddFolders({folder});
        // Announced after the pass is requested, with the same single folder.
        emit FoldersAdded({folder});
    }
}
