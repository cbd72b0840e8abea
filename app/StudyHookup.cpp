/*
 * Connects three triggers to OpenStudyWindow: a File menu action that asks for files, the frame's
 * StudyRequested signal, and the library's CompareRequested signal. When a library is given, each
 * study window reads and stores positions through it via a guarded pointer, so a library destroyed
 * before the window only turns those calls into no-ops.
 */
#include "app/StudyHookup.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "catalogue/widgets/LibraryView.h"
#include "qtcommon/QtText.h"
#include "study/widgets/StudyView.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

StudyView* OpenStudyWindow(CMainFrame& frame, LibraryView* library, const QStringList& paths)
{
    PositionStore store;
    if (library != nullptr) {
        // QPointer turns null when the library is destroyed, so the lambdas return an empty
        // position or false instead of using a deleted object.
        QPointer<LibraryView> view = library;
        store.load = [view](const QString& path) {
            return view != nullptr ? view->Position(path) : QString();
        };
        // When the library is gone, false is returned and error is left untouched.
        store.keep = [view](const QString& path, const QString& label, QString* error) {
            return view != nullptr && view->KeepPosition(path, label, error);
        };
    }
    // A window of its own over the frame: the user compares it with the Data View.
    auto* study = new StudyView(std::move(store), &frame);
    // Parented to the frame, so it is destroyed with the frame, but shown as a top-level window of
    // its own.
    study->setWindowFlag(Qt::Window);
    study->setAttribute(Qt::WA_DeleteOnClose);
    if (!study->Open(paths)) {
        QMessageBox::warning(&frame, QText(TextId::AppTitle), study->ErrorText());
        // Deleted at once because it was never shown, so WA_DeleteOnClose would never fire.
        delete study;
        return nullptr;
    }
    // Example: a frame of 1000 by 800 gives a study of 900 by 720.
    study->resize(frame.size() * 0.9);
    study->show();
    return study;
}

void HookUpStudies(CMainFrame& frame, LibraryView* library)
{
    CMainFrame* window = &frame;
    QPointer<LibraryView> view = library;
    auto open = [window, view](const QStringList& paths) { OpenStudyWindow(*window, view, paths); };
    auto* action = new QAction(QText(TextId::StudyOpenStudy), &frame);
    // Only the prompt's first line goes into the status bar.
    action->setStatusTip(QText(TextId::StudyOpenStudyPrompt).section(QLatin1Char('\n'), 0, 0));
    QObject::connect(action, &QAction::triggered, &frame, [window, open] {
        // The action text's '&' is stripped for the dialog caption.
        const QStringList paths = QFileDialog::getOpenFileNames(
            window, QText(TextId::StudyOpenStudy).remove(QLatin1Char('&')), {},
            QText(TextId::StudyRecordFilter));
        if (!paths.isEmpty()) {
            open(paths);
        }
    });
    // Right after "Open...", where a user looks for another way to open records.
    QMenu* file = frame.FileMenu();
    const QList<QAction*> items = file->actions();
    const qsizetype at = items.indexOf(frame.Action(IdFileOpen));
    // Inserts after "Open..."; when that action is missing or last, the null target appends at the
    // end of the menu.
    file->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, action);
    QObject::connect(&frame, &CMainFrame::StudyRequested, &frame, open);
    if (library != nullptr) {
        QObject::connect(library, &LibraryView::CompareRequested, &frame, open);
    }
}
