/*
 * Moves AppSettings and the application look to and from a QSettings store: each value has a fixed
 * key and a default, the toolbar's hidden commands are kept as a comma-separated id list, and
 * ClampWindowSize fits a stored window size to the screen.
 */
#include "app/AppSettings.h"

#include "catalogue/CatalogueSetting.h"
#include "qtcommon/NativePath.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace {

int ReadInt(QSettings& store, const char* key, int fallback)
{
    // A missing or non-numeric value gives the fallback, so a corrupt entry reads as the default.
    bool ok = false;
    const int value = store.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void LoadSettings(QSettings& store, AppSettings& settings)
{
    // A file that already shows a stored password to others is closed at
    // once, not only the next time the catalogue setting is written.
    KeepStoredPasswordPrivate(store);
    settings.Cx = ReadInt(store, "WINSIZE/Cx", 1000);
    settings.Cy = ReadInt(store, "WINSIZE/Cy", 700);
    settings.DevType = ReadInt(store, "READPARAM/DevType", 5);
    settings.ReadParamInterval = ReadInt(store, "READPARAM/ReadParamInterval", 1);
    // Set to 1 whatever the store holds; SaveSettings still writes it back.
    settings.EnAutoReadParam = 1;
    settings.TrendPos = ReadInt(store, "TREND/TrendPos", 1);
    settings.DatRecFile = PathFromSettingValue(store.value(QStringLiteral("RECORD/DatRecFile")));
    settings.ToolbarHidden.clear();
    // Empty pieces are skipped and pieces that are not integers dropped, so "3,,x, 7" gives {3,
    // 7}.
    const QStringList hidden =
        store.value(QStringLiteral("TOOLBAR/Hidden")).toString().split(u',', Qt::SkipEmptyParts);
    for (const QString& id : hidden) {
        bool ok = false;
        const int value = id.trimmed().toInt(&ok);
        if (ok) {
            settings.ToolbarHidden.insert(value);
        }
    }
}

void SaveSettings(QSettings& store, const AppSettings& settings)
{
    store.setValue(QStringLiteral("WINSIZE/Cx"), settings.Cx);
    store.setValue(QStringLiteral("WINSIZE/Cy"), settings.Cy);
    store.setValue(QStringLiteral("READPARAM/DevType"), settings.DevType);
    store.setValue(QStringLiteral("READPARAM/ReadParamInterval"), settings.ReadParamInterval);
    store.setValue(QStringLiteral("READPARAM/EnAutoReadParam"), settings.EnAutoReadParam);
    store.setValue(QStringLiteral("RECORD/DatRecFile"), PathSettingValue(settings.DatRecFile));
    store.setValue(QStringLiteral("TREND/TrendPos"), settings.TrendPos);
    // Ids are sorted before joining so the same set always writes the same text, e.g. {7, 3} as
    // "3,7".
    QList<int> hidden(settings.ToolbarHidden.begin(), settings.ToolbarHidden.end());
    std::sort(hidden.begin(), hidden.end());
    QStringList ids;
    for (const int id : hidden) {
        ids << QString::number(id);
    }
    store.setValue(QStringLiteral("TOOLBAR/Hidden"), ids.join(u','));
    // Rewriting the file keeps its mode; this covers a mode opened up by hand
    // while the program ran.
    KeepStoredPasswordPrivate(store);
}

int LoadApplicationLook(QSettings& store)
{
    const int look = ReadInt(store, "ApplicationLook", kDefaultApplicationLook);
    // A stored look outside 210..218 falls back to the default.
    return look >= 210 && look <= 218 ? look : kDefaultApplicationLook;
}

void SaveApplicationLook(QSettings& store, int look)
{
    store.setValue(QStringLiteral("ApplicationLook"), look);
}

QSize ClampWindowSize(QSize stored, QSize available)
{
    constexpr QSize kDefault(1000, 700);
    constexpr QSize kSmallest(320, 240);
    // A zero or negative stored side uses 1000 x 700; a known screen caps the size, then 320 x 240
    // is the floor, so 1200 x 900 on an 800 x 600 screen gives 800 x 600, and a 300 x 200 screen
    // still gives 320 x 240.
    QSize size = stored.width() > 0 && stored.height() > 0 ? stored : kDefault;
    if (available.width() > 0 && available.height() > 0) {
        size = size.boundedTo(available);
    }
    return size.expandedTo(kSmallest);
}
