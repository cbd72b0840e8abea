#include "catalogue/widgets/LibraryWorker.h"

#include "qtcommon/NativePath.h"

LibraryWorker::LibraryWorker(QString setting, std::atomic<bool>* cancel)
    : m_setting(std::move(setting)), m_cancel(cancel)
{
}

LibraryWorker::~LibraryWorker() = default;

Catalogue* LibraryWorker::Get(QString* error)
{
    if (!m_catalogue) {
        std::string why;
        m_catalogue = Catalogue::Open(m_setting.toStdString(), &why);
        if (!m_catalogue && error != nullptr) {
            *error = QString::fromStdString(why);
        }
    }
    return m_catalogue.get();
}

void LibraryWorker::Finish(const IndexReport& report)
{
    const std::string error = m_catalogue ? m_catalogue->LastError() : std::string();
    emit PassFinished(report.cancelled, QString::fromStdString(error));
}

void LibraryWorker::AddFolders(const QStringList& folders)
{
    std::vector<std::filesystem::path> paths;
    for (const QString& folder : folders) {
        paths.push_back(FsPathFromPath(folder));
    }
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
        emit PassFinished(false, error);
        return;
    }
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
        emit RecordChecked(path, catalogue->Verify(file).state == VerifyState::Modified);
    }
    catalogue->IndexFile(file, saved ? Catalogue::Origin::Saved : Catalogue::Origin::Found);
    emit PassFinished(false, {});
}
