#include "catalogue/CatalogueSetting.h"

#include "catalogue/CatalogueLocation.h"
#include "diag/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString ReadCatalogueSetting(const QSettings& store)
{
    return store.value(kCatalogueSettingKey).toString();
}

bool StoreCatalogueSetting(QSettings& store, const QString& setting)
{
    const std::optional<CatalogueLocation> location = ParseCatalogueLocation(setting.toStdString());
    const bool secret = location && !location->password.empty();
    // Restricted before the password is written, so it is never readable by others.
    const QString file = store.fileName();
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    bool restricted = true;
    if (secret) {
        QFile touch(file);
        if (!touch.exists()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            restricted = touch.open(QIODevice::WriteOnly);
            touch.close();
        }
        restricted = restricted && QFile::setPermissions(file, ownerOnly);
    }
    store.setValue(kCatalogueSettingKey, setting);
    store.sync();
    if (secret && restricted) {
        restricted = QFile::setPermissions(file, ownerOnly);
    }
    const bool saved = store.status() == QSettings::NoError && restricted;
    if (!saved && diag::Enabled()) {
        diag::Write(diag::Level::Error, "catalogue",
                    "the catalogue setting was not saved in " + file.toStdString());
    }
    return saved;
}
