/*
 * Keeps one folder per kind under the settings group "LastFolders". Remember writes an absolute
 * folder, and Get returns it only while it is still a directory.
 */
#include "qtcommon/LastFolders.h"

#include <QFileInfo>
#include <QSettings>

namespace LastFolders {

namespace {

QString KeyOf(const char* kind)
{
    // kRecord, for example, gives the key "LastFolders/Record".
    return QStringLiteral("LastFolders/") + QLatin1String(kind);
}

} // namespace

QString Get(const QSettings& store, const char* kind, const QString& fallback)
{
    const QString kept = store.value(KeyOf(kind)).toString();
    return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : fallback;
}

void Remember(QSettings& store, const char* kind, const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    // A file keeps its folder, so "/data/a.rec" keeps "/data". A relative path is made absolute
    // against the current directory.
    store.setValue(KeyOf(kind), info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

} // namespace LastFolders
