#pragma once

#include <QStringList>

class CMainFrame;
class LibraryView;
class StudyView;

// Wires studies into the program: File > "Open Study...", the Library's
// "Compare" and several files dropped on the window each open a Study window
// of its own, whose positions the library keeps with the records. `library`
// may be null (no positions are kept then). GUI thread only.
void HookUpStudies(CMainFrame& frame, LibraryView* library);

// Opens the files' study in a new window over the frame; a study that cannot
// be made is said in a box and no window stays. Returns the window or null.
StudyView* OpenStudyWindow(CMainFrame& frame, LibraryView* library, const QStringList& paths);
