#pragma once

#include <QSet>
#include <QSize>
#include <QString>

class QSettings;

// The program's own persistent settings. Members bear the names of their
// stored values; the values before loading are those of a freshly created
// application object.
struct AppSettings
{
    int Cx = 0;
    int Cy = 0;
    int DevType = 5;
    int ReadParamInterval = 0;
    int EnAutoReadParam = 0;
    int TrendPos = 0;
    QString DatRecFile;
    // Command ids the user took off the Standard toolbar.
    QSet<int> ToolbarHidden;
};

// The look used when none was saved (Office 2007, blue).
inline constexpr int kDefaultApplicationLook = 215;

// Reads the settings, taking the defaults for absent values. Auto refresh is
// switched on at every start whatever was stored. Both make the settings file
// readable by its owner only when it holds the catalogue's password (see
// KeepStoredPasswordPrivate), whatever mode it was found with.
void LoadSettings(QSettings& store, AppSettings& settings);
void SaveSettings(QSettings& store, const AppSettings& settings);

int LoadApplicationLook(QSettings& store);
void SaveApplicationLook(QSettings& store, int look);

// The window size to open with: the stored size, or the default 1000 x 700
// when a side is not positive, shrunk to fit `available` (the screen's work
// area, or all screens' together) and never below 320 x 240. A damaged or foreign settings file
// cannot open a window larger than the screen.
QSize ClampWindowSize(QSize stored, QSize available);
