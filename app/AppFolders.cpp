#include "AppFolders.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFolderOf(const QString& programPath)
{
    QString path = programPath;
    path.replace(u'\\', u'/');
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut < 0) {
        return QString();
    }
    // "C:/prog.exe" and "/prog" keep their separator, so the folder stays a root.
    if (cut == 0 || path[cut - 1] == u':') {
        return path.left(cut + 1);
    }
    return path.left(cut);
}

QString PrepareDataFolder(const QString& programFolder, const QString& userDataLocation)
{
    const QFileInfo program(programFolder);
    const QString base = program.isDir() && program.isWritable() ? programFolder : userDataLocation;
    QString folder = base;
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    folder += QStringLiteral("DAT");
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
    }
    return folder;
}
