/*
 * Connects the Library view to the main window, the settings store and the audit trail. Frame
 * signals feed the catalogue: the view catalogues an opened record itself, while a saved one goes
 * through CatalogueSavedRecord. That call runs the catalogue work on the global thread pool and
 * reports the outcome back on the GUI thread. Library signals flow the other way: open requests
 * reach the frame, check results set the record's integrity remark, and setting changes are stored
 * and, with an audit trail, entered in it.
 */
#include "app/LibraryHookup.h"

#include "app/AppAudit.h"
#include "app/AuditTrailPage.h"
#include "app/MainFrame.h"
#include "catalogue/CatalogueHook.h"
#include "catalogue/CatalogueLocation.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/CatalogueSetting.h"
#include "catalogue/RecordScan.h"
#include "catalogue/widgets/LibraryView.h"
#include "qtcommon/LastFolders.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QThreadPool>
#include <memory>

namespace {

// A record the program saved must be in the library or the user told why not,
// so it is catalogued apart from the view's own worker, whose failures the view
// keeps to itself. The catalogue may wait seconds for a lock: off the GUI thread.
void CatalogueSavedRecord(CMainFrame& frame, LibraryView& library, const QString& path)
{
    // Shared between the pool task, which fills it, and the watcher, which reads its future.
    auto promise = std::make_shared<QPromise<CatalogueOutcome>>();
    // Parented to the library, so it goes with the view.
    auto* watcher = new QFutureWatcher<CatalogueOutcome>(&library);
    // The frame may close before the task finishes; the QPointer is then null and no box is shown.
    QPointer<CMainFrame> window = &frame;
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, &library, [watcher, window, view = &library, path] {
            // Deleted later because it is the sender of the signal being handled.
            watcher->deleteLater();
            const CatalogueOutcome outcome = watcher->result();
            // Reloaded whatever the outcome, so an indexed record shows up in the list.
            view->Reload();
            if (outcome.indexed || window == nullptr) {
                return;
            }
            const QString reason = QString::fromStdString(outcome.reason);
            // Queued: the record waits for the catalogue; otherwise it is lost to it, and the
            // queue's own failure reason is added.
            const QString text =
                outcome.queued
                    ? QTextArgs(TextId::CatNotCataloguedQueued, {path, reason})
                    : QTextArgs(TextId::CatNotCataloguedLost,
                                {path, reason, QString::fromStdString(outcome.queueReason)});
            // Not modal: the record is saved and the user may carry on.
            auto* box = new QMessageBox(QMessageBox::Warning, QText(TextId::AppTitle), text,
                                        QMessageBox::Ok, window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    // The future is attached before the promise starts and before the task runs, so the finished
    // signal cannot be missed.
    watcher->setFuture(promise->future());
    promise->start();
    // Path and setting are converted on the GUI thread; the task gets copies and touches no
    // widget.
    const std::filesystem::path file = FsPathFromPath(path);
    const std::string setting = library.Setting().toStdString();
    QThreadPool::globalInstance()->start([promise, file, setting] {
        promise->addResult(CatalogueRecordFile(file, Catalogue::Origin::Saved, setting));
        promise->finish();
    });
}

} // namespace

namespace {

void HookUpAudit(CMainFrame& frame, LibraryView& library, AppAudit& audit)
{
    // The Audit Trail page becomes one of the library view's pages.
    library.AddPage(new AuditTrailPage(audit), QText(TextId::AuditPageTitle));
    QObject::connect(&frame, &CMainFrame::RecordOpened, &library, [&audit](const QString& path) {
        AuditEntry entry;
        entry.action = AuditAction::OpenRecord;
        // The entry holds the normalised path and the file's SHA-256 at opening time.
        entry.file = NormalizedPath(FsPathFromPath(path));
        entry.sha256 = Sha256OfFile(FsPathFromPath(path));
        audit.Record(entry);
    });
    // Folder entries carry only the action and the normalised folder path, no hash.
    auto folderEntry = [&audit](AuditAction action, const QString& folder) {
        AuditEntry entry;
        entry.action = action;
        entry.file = NormalizedPath(FsPathFromPath(folder));
        audit.Record(entry);
    };
    QObject::connect(&library, &LibraryView::FoldersAdded, &library,
                     [folderEntry](const QStringList& folders) {
                         for (const QString& folder : folders) {
                             folderEntry(AuditAction::LibraryAdd, folder);
                         }
                     });
    QObject::connect(
        &library, &LibraryView::FolderRemoved, &library,
        [folderEntry](const QString& folder) { folderEntry(AuditAction::LibraryRemove, folder); });
    // Entered in the catalogue chosen: the one left may be the one that failed.
    QObject::connect(&library, &LibraryView::SettingChosen, &library,
                     [&audit](const QString& setting) {
                         // Read before SetSetting so the entry holds the old and new settings,
                         // both masked before entering the trail.
                         const std::string old = audit.Setting().toStdString();
                         audit.SetSetting(setting);
                         AuditEntry entry;
                         entry.action = AuditAction::CatalogueSetting;
                         entry.changes.push_back({"catalogue", MaskedCatalogueSetting(old),
                                                  MaskedCatalogueSetting(setting.toStdString())});
                         audit.Record(entry);
                     });
}

} // namespace

LibraryView* HookUpLibrary(CMainFrame& frame, QSettings& store, const QString& dataFolder,
                           AppAudit* audit)
{
    auto* library =
        new LibraryView(ReadCatalogueSetting(store), nullptr, LibraryView::Opening::Later);
    // The frame takes the view as its fourth page.
    frame.AddLibraryView(library);
    CMainFrame* window = &frame;
    QSettings* settings = &store;
    // Connected before HookUpAudit's handler of the same signal, so the setting is stored before
    // the trail moves to it.
    QObject::connect(library, &LibraryView::SettingChosen, window,
                     [window, settings](const QString& setting) {
                         if (!StoreCatalogueSetting(*settings, setting)) {
                             QMessageBox::warning(
                                 window, QText(TextId::AppTitle),
                                 QTextArgs(TextId::CatSettingsNotSaved, {settings->fileName()}));
                         }
                     });
    // A plain open adds the record to the recent list and shows it in the Data View.
    QObject::connect(library, &LibraryView::OpenRequested, window, [window](const QString& path) {
        if (window->OpenRecord(path)) {
            window->AddRecentFile(path);
            window->ShowRecordBrowser(); // the record is what the user asked to see
        }
    });
    // An open from the catalogue skips the recent list and is marked as coming from the catalogue,
    // only when opening succeeded.
    QObject::connect(library, &LibraryView::OpenFromCatalogueRequested, window,
                     [window](const QString& path) {
                         if (window->OpenRecord(path)) {
                             window->SetRecordIntegrity(path, RecordIntegrity::FromCatalogue);
                             window->ShowRecordBrowser();
                         }
                     });
    QObject::connect(window, &CMainFrame::RecordOpened, library,
                     [library](const QString& path) { library->CatalogueRecord(path, false); });
    QObject::connect(
        window, &CMainFrame::RecordFileSaved, library,
        [window, library](const QString& path) { CatalogueSavedRecord(*window, *library, path); });
    // The view's check of a record against the catalogue becomes the Data View's remark.
    QObject::connect(library, &LibraryView::RecordChecked, window,
                     [window](const QString& path, bool modified) {
                         window->SetRecordIntegrity(path, modified ? RecordIntegrity::Modified
                                                                   : RecordIntegrity::Unchanged);
                     });
    // The library's folder choice starts where it was last made, remembered in the store.
    library->SetFolderMemory(
        [settings] { return LastFolders::Get(*settings, LastFolders::kLibrary, {}); },
        [settings](const QString& folder) {
            LastFolders::Remember(*settings, LastFolders::kLibrary, folder);
        });
    // Without an audit trail there is no Audit Trail page and nothing is entered.
    if (audit != nullptr) {
        HookUpAudit(frame, *library, *audit);
    }
    // Watched last, once every connection is in place to receive what watching reports.
    library->WatchFolder(dataFolder);
    return library;
}
