#pragma once

#include <QString>

// The folder of the program file: the path cut at its last separator, kept
// whole when the program lies in a drive's or the file system's root.
QString ProgramFolderOf(const QString& programPath);

// "DAT" next to the program when that folder can be written, otherwise "DAT"
// in the user's data location (an installed program under /usr). The folder
// is created when missing; a failure to create it is not reported.
QString PrepareDataFolder(const QString& programFolder, const QString& userDataLocation);
