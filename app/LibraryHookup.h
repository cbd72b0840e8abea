#pragma once

#include <QString>

class AppAudit;
class CMainFrame;
class LibraryView;
class QSettings;

// Makes the Library view, gives it to the frame as its fourth view and wires
// it up: records the frame opens or saves go into the catalogue (a saved one
// the catalogue cannot take now is queued for later, and a box says so), an opened
// record whose content changed since it was first catalogued gets the Data
// View's "modified since download" remark, a double-click in the library
// opens the record, and the data folder is watched. A catalogue chosen in the
// view's settings is stored in `store` (which must outlive the view) at once.
// With `audit` (which must outlive the view), the view gets its "Audit Trail"
// page, and an opened record, a folder added or removed and a new catalogue
// setting are entered in the trail, which follows the catalogue chosen.
// The view is the frame's (Qt parent). GUI thread only.
LibraryView* HookUpLibrary(CMainFrame& frame, QSettings& store, const QString& dataFolder,
                           AppAudit* audit = nullptr);
