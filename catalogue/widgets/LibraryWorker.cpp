/*
 * Runs the Library view's catalogue jobs on the worker's thread. Each job slot calls RunPass,
 * which opens the worker's own catalogue through Get on first use and runs one pass with the
 * view's cancel flag and a progress callback. Finish turns the pass's IndexReport into a single
 * message for PassFinished. CatalogueRecord skips the pass machinery: it checks and indexes one
 * file, then ends with an empty PassFinished.
 */
#include "catalogue/widgets/LibraryWorker.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

LibraryWorker::LibraryWorker(QString setting, std::atomic<bool>* cancel)
    : m_setting(std::move(setting)), m_cancel(cancel)
{
}

LibraryWorker::~LibraryWorker() = default;

Catalogue* LibraryWorker::Get(QString* error)
{
    // A failed open leaves m_catalogue null, so the next job tries to open it again.
    if (!m_catalogue) {
        std::string why;
        m_catalogue = Catalogue::Open(m_setting.toStdString(), &why);
        // CatalogueRecord passes a null `error`, and the reason is then dropped.
        if (!m_catalogue && error != nullptr) {
            *error = QString::fromStdString(why);
        }
    }
    return m_catalogue.get();
}

void LibraryWorker::Finish(const IndexReport& report)
{
    // The catalogue's last error goes into every message; it is empty when no catalogue is open.
    const std::string error = m_catalogue ? m_catalogue->LastError() : std::string();
    QStringList lines;
    // A failed pass that still stored files reports how far it got, e.g. 40 of 100 plus the error.
    // Any other error gives the plain write-failed line, so a clean pass leaves `lines` empty.
    if (report.failed && report.stored > 0) {
        lines << QString::fromStdString(FormatPrintf(Text(TextId::CatPartlyUpdated).data(),
                                                     report.stored, report.total, error.c_str()));
    } else if (!error.empty()) {
        lines << QString::fromStdString(
            FormatPrintf(Text(TextId::CatWriteFailed).data(), error.c_str()));
    }
    // Each unreadable folder adds one more line. The lines are joined with newlines, and an empty
    // result means the pass went well.
    for (const UnreadableFolder& folder : report.unreadable) {
        lines << QString::fromStdString(FormatPrintf(Text(TextId::CatUnreadableFolder).data(),
                                                     folder.path.c_str(), folder.reason.c_str()));
    }
    emit PassFinished(report.cancelled, lines.join('\n'));
}

void LibraryWorker::AddFolders(const QStringList& folders)
{
    std::vector<std::filesystem::path> paths;
    for (const QString& folder : folders) {
        paths.push_back(FsPathFromPath(folder));
    }
    // `paths` is captured by reference, which holds because the pass runs to its end inside
    // RunPass.
    RunPass([&paths](Catalogue& c, const Catalogue::Progress& progress,
                     const std::atomic<bool>* cancel) {
        return c.AddFolders(paths, progress, cancel);
    });
}

void LibraryWorker::Refresh()
{
    RunPass([](Catalogue& c, const Catalogue::Progress& progress, const std::atomic<bool>* cancel) {
        return c.Refresh(progress, cancel);
    });
}

void LibraryWorker::Rebuild()
{
    RunPass([](Catalogue& c, const Catalogue::Progress& progress, const std::atomic<bool>* cancel) {
        return c.Rebuild(progress, cancel);
    });
}

void LibraryWorker::RunPass(const Pass& pass)
{
    QString error;
    Catalogue* catalogue = Get(&error);
    if (catalogue == nullptr) {
        // An open failure ends the job as not cancelled, with the reason inside the write-failed
        // text.
        emit PassFinished(false, QTextArgs(TextId::CatWriteFailed, {error}));
        return;
    }
    // The flag is cleared at the start of each pass, so only a Cancel set while this pass runs
    // stops it.
    m_cancel->store(false);
    Finish(pass(
        *catalogue, [this](int done, int total) { emit Progress(done, total); }, m_cancel));
}

void LibraryWorker::CatalogueRecord(const QString& path, bool saved)
{
    Catalogue* catalogue = Get(nullptr);
    if (catalogue == nullptr) {
        return; // the view already says the library is unavailable
    }
    const std::filesystem::path file = FsPathFromPath(path);
    if (!saved) {
        // The check runs before IndexFile, so an opened file is compared with its baseline as it
        // stood before this indexing.
        emit RecordChecked(path, catalogue->Verify(file).state == VerifyState::Modified);
    }
    catalogue->IndexFile(file, saved ? Catalogue::Origin::Saved : Catalogue::Origin::Found);
    emit PassFinished(false, {});
}
