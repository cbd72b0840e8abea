#pragma once

#include <QString>

class QSettings;

// The folder last used for each kind of file, kept in the settings, so each
// file dialog opens where the user last was for that kind of file instead of
// the program's own folder. GUI thread only (QSettings is not shared).
namespace LastFolders {

inline constexpr char kRecord[] = "Record";         // Open, download
inline constexpr char kExport[] = "Export";         // Export
inline constexpr char kChart[] = "ChartImage";      // Save Chart As
inline constexpr char kReport[] = "Report";         // the report's PDF
inline constexpr char kLibrary[] = "LibraryFolder"; // Add Folder

// The folder kept for `kind`; `fallback` when none was kept or it is gone.
QString Get(const QSettings& store, const char* kind, const QString& fallback);
// Keeps the folder `path` is in for `kind`, or `path` itself when it names
// a folder. An empty path keeps nothing.
void Remember(QSettings& store, const char* kind, const QString& path);

} // namespace LastFolders
