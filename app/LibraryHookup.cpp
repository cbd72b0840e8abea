#include "app/LibraryHookup.h"

#include "app/MainFrame.h"
#include "catalogue/CatalogueSetting.h"
#include "catalogue/widgets/LibraryView.h"
#include "qtcommon/QtText.h"

#include <QMessageBox>
#include <QSettings>

LibraryView* HookUpLibrary(CMainFrame& frame, QSettings& store, const QString& dataFolder)
{
    auto* library = new LibraryView(ReadCatalogueSetting(store));
    frame.AddLibraryView(library);
    CMainFrame* window = &frame;
    QSettings* settings = &store;
    QObject::connect(library, &LibraryView::SettingChosen, window,
                     [window, settings](const QString& setting) {
                         if (!StoreCatalogueSetting(*settings, setting)) {
                             QMessageBox::warning(
                                 window, QText(TextId::AppTitle),
                                 QTextArgs(TextId::CatSettingsNotSaved, {settings->fileName()}));
                         }
                     });
    QObject::connect(library, &LibraryView::OpenRequested, window, [window](const QString& path) {
        if (window->OpenRecord(path)) {
            window->AddRecentFile(path);
        }
    });
    QObject::connect(window, &CMainFrame::RecordOpened, library,
                     [library](const QString& path) { library->CatalogueRecord(path, false); });
    QObject::connect(window, &CMainFrame::RecordFileSaved, library,
                     [library](const QString& path) { library->CatalogueRecord(path, true); });
    QObject::connect(library, &LibraryView::RecordChecked, window,
                     [window](const QString& path, bool modified) {
                         window->SetRecordIntegrity(path, modified ? RecordIntegrity::Modified
                                                                   : RecordIntegrity::Unchanged);
                     });
    library->WatchFolder(dataFolder);
    return library;
}
