#pragma once

#include "catalogue/Catalogue.h"

#include <QSet>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class LibraryTableModel;
class LibraryWorker;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

// The "Library" page: every catalogued record in a sortable table, with a
// search box and filters, "Add Folder...", "Rebuild" and the progress of the
// indexing with Cancel. Indexing runs on a worker thread; the table is read
// on the GUI thread through a connection of its own. Watched folders (the
// added ones and the data folder) are indexed again a moment after they
// change. A catalogue that cannot be opened leaves the page saying why and
// the rest of the program working. "Settings..." chooses another catalogue,
// which the page opens at once. GUI thread only.
class LibraryView : public QWidget
{
    Q_OBJECT
public:
    // When the catalogue is opened: at once, or once the event loop runs
    // (after the window's first paint, so opening and checking a catalogue
    // never delays the start; a folder given to WatchFolder meanwhile is
    // indexed then).
    enum class Opening
    {
        Now,
        Later,
    };
    // `setting` as Catalogue::Open takes it (empty: the default file).
    explicit LibraryView(const QString& setting, QWidget* parent = nullptr,
                         Opening opening = Opening::Now);
    ~LibraryView() override;

    bool Available() const { return m_catalogue != nullptr; }
    const QString& Setting() const { return m_setting; }
    // Closes the catalogue (ending its indexing) and opens the one `setting`
    // names, watching its folders and the data folder again. One that cannot
    // be opened leaves the page saying why; false then.
    bool Reopen(const QString& setting);
    // Opens the settings dialog; a choice made there is announced with
    // SettingChosen and opened.
    void ShowSettings();
    // Indexes and watches a folder; the data folder is given at start.
    void WatchFolder(const QString& folder);
    void AddFolders(const QStringList& folders);
    void Rebuild();
    void CancelIndexing();
    // The folders searched for records, as the catalogue knows them.
    QStringList Folders() const;
    // Forgets a folder and stops watching it; its records stay. False, with
    // the cause shown on the page, when the catalogue failed.
    bool RemoveFolder(const QString& folder);
    // Lists the folders, one to be removed at a time.
    void ShowFolders();
    // Where "Add Folder..." starts and what it keeps of the choice; without
    // them it starts in the dialog's own default.
    void SetFolderMemory(std::function<QString()> last, std::function<void(const QString&)> keep);
    bool Busy() const { return m_busy || m_opening; }
    // Hooks for records the program saved or opened; see LibraryWorker.
    // Copies in the record cache are left out.
    void CatalogueRecord(const QString& path, bool saved);
    // Opens the record of a row (double-click, Enter): its file where one of
    // its paths exists here, else its copy from the catalogue when the
    // catalogue keeps it (see LibraryOpen.cpp).
    void OpenRow(int row);
    // Adds a page beside the records (the audit trail), as a tab; the page
    // becomes the view's child.
    void AddPage(QWidget* page, const QString& title);
    QTabWidget* Tabs() const { return m_tabs; }
    // Reads the table again with the current filters.
    void Reload();

    QLineEdit* SearchBox() const { return m_search; }
    QTableView* Table() const { return m_table; }
    QPushButton* SettingsButton() const { return m_settings; }
    QPushButton* FoldersButton() const { return m_folders; }
    QPushButton* CompareButton() const { return m_compare; }
    // The files of the selected rows, in the table's order (see LibraryCompare.cpp).
    QStringList SelectedPaths() const;
    // Announces the selected records for a study; nothing without a selection.
    void CompareSelected();
    // The position a study gave the record in the file at `path`; empty for none.
    QString Position(const QString& path);
    // Keeps a study's position for the record in `path`; false with the
    // cause in `error` when the catalogue cannot take it.
    bool KeepPosition(const QString& path, const QString& label, QString* error);
    QLabel* UnavailableNote() const { return m_unavailable; }
    LibraryTableModel* Model() const { return m_model; }

signals:
    void OpenRequested(const QString& path);
    // A record whose file is on no path of this computer, written from the
    // catalogue's kept bytes (checked against its hash) to `path` in the
    // user's cache (see RecordCache.h), to be shown as opened from the catalogue.
    void OpenFromCatalogueRequested(const QString& path);
    // "Compare": the files of the selected records, for a study.
    void CompareRequested(const QStringList& paths);
    void RecordChecked(const QString& path, bool modified);
    // Every indexing pass ended and the table shows the result.
    void Idle();
    // The user chose another catalogue in the settings dialog; the owner
    // stores it.
    void SettingChosen(const QString& setting);
    // The user added a folder to the library ("Add Folder..."), or removed one.
    void FoldersAdded(const QStringList& folders);
    void FolderRemoved(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ShowContextMenu(const QPoint& at);
    void Open();
    void Close();
    void StartPass(const std::function<void()>& job);
    void OnPassFinished(bool cancelled, const QString& error);
    void OnProgress(int done, int total);
    void OnAddFolder();
    void WatchTree(const QString& folder);
    // Watches every catalogued folder with the subfolders it has now.
    void WatchCatalogueFolders();
    void ShowUnavailable(const QString& reason);

    QString m_setting;
    QTabWidget* m_tabs = nullptr;
    QString m_dataFolder;
    std::unique_ptr<Catalogue> m_catalogue; // the GUI thread's, for reading
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<QThread> m_thread; // one per opened catalogue
    LibraryWorker* m_worker = nullptr; // lives on m_thread, deleted when it ends
    int m_generation = 0;              // a closed catalogue's late signals are dropped
    int m_passes = 0;                  // queued or running jobs
    bool m_busy = false;
    // Opening put off until the event loop runs; folders and passes asked
    // for meanwhile wait here and are taken once the catalogue is open.
    bool m_opening = false;
    std::function<QString()> m_lastFolder;
    std::function<void(const QString&)> m_keepFolder;
    std::vector<std::function<void()>> m_afterOpening;
    bool m_refreshPending = false;

    QLineEdit* m_search = nullptr;
    QComboBox* m_modelFilter = nullptr;
    QCheckBox* m_dates = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_excursions = nullptr;
    QPushButton* m_addFolder = nullptr;
    QPushButton* m_rebuild = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_folders = nullptr;
    QPushButton* m_compare = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_unavailable = nullptr;
    QTableView* m_table = nullptr;
    LibraryTableModel* m_model = nullptr;
    QTimer* m_searchTimer = nullptr;
    QTimer* m_watchTimer = nullptr;
    QSet<QString> m_changedFolders; // since the watch timer last ran
    QFileSystemWatcher* m_watcher = nullptr;
};
