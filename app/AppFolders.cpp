#include "app/AppFolders.h"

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
    // An installed program (its shared data beside it in ../share/quorvel)
    // never keeps records in the system's program folder, even when run by
    // root: users need a folder of their own, and a package owns /usr.
    const QFileInfo program(programFolder);
    const bool installed = QFileInfo(programFolder + QStringLiteral("/../share/quorvel")).isDir();
    const QString base =
        program.isDir() && program.isWritable() && !installed ? programFolder : userDataLocation;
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
