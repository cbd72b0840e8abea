#pragma once

#include "catalogue/Catalogue.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// The Library view's indexing, on a thread of its own: it opens its own
// catalogue connection there (lazily, on the first job) and answers with
// queued signals. Jobs run one after another in the order queued; `cancel`
// (owned by the view, outliving the worker) stops the running pass between
// two files.
class LibraryWorker : public QObject
{
    Q_OBJECT
public:
    LibraryWorker(QString setting, std::atomic<bool>* cancel);
    ~LibraryWorker() override;

public slots:
    void AddFolders(const QStringList& folders);
    void Refresh();
    void Rebuild();
    // A record the program saved (the tamper baseline is set anew) or opened
    // (first checked against its baseline, then indexed).
    void CatalogueRecord(const QString& path, bool saved);

signals:
    void Progress(int done, int total);
    // A pass ended; `cancelled` when stopped, `error` empty when all went well.
    void PassFinished(bool cancelled, const QString& error);
    // The file opened differs from the content first catalogued at its path.
    void RecordChecked(const QString& path, bool modified);

private:
    // One indexing pass over the open catalogue: opens it if needed, clears
    // Cancel, reports progress and ends with PassFinished.
    using Pass = std::function<IndexReport(Catalogue&, const Catalogue::Progress&,
                                           const std::atomic<bool>*)>;
    void RunPass(const Pass& pass);
    Catalogue* Get(QString* error);
    void Finish(const IndexReport& report);

    QString m_setting;
    std::atomic<bool>* m_cancel;
    std::unique_ptr<Catalogue> m_catalogue;
};
