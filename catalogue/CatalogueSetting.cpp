/*
 * Reads and writes the catalogue location in a QSettings store, and keeps the settings file
 * owner-only whenever the stored text holds a password. StoreCatalogueSetting checks the text,
 * then, for a password, restricts the file both before and after the write.
 * KeepStoredPasswordPrivate applies the same restriction to a file that already exists. A password
 * is detected by comparing the text with its masked form.
 */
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

namespace {

// Owner read and write only, with no execute bit and nothing for group or others.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Judged on the text, not on whether it parses: a mistyped URL holds the
// password as much as a good one.
bool HoldsPassword(const QString& setting)
{
    const std::string text = setting.toStdString();
    return MaskedCatalogueSetting(text) != text;
}

void LogFailure(const std::string& what)
{
    if (diag::Enabled()) {
        diag::Write(diag::Level::Error, "catalogue", what);
    }
}

} // namespace

bool StoreCatalogueSetting(QSettings& store, const QString& setting)
{
    // An empty setting is always accepted, since it stands for the default file.
    if (!setting.isEmpty() && !ParseCatalogueLocation(setting.toStdString())) {
        LogFailure("not a catalogue location, not stored: " +
                   MaskedCatalogueSetting(setting.toStdString()));
        return false;
    }
    const bool secret = HoldsPassword(setting);
    // Restricted before the password is written, so it is never readable by others.
    const QString file = store.fileName();
    bool restricted = true;
    if (secret) {
        QFile touch(file);
        if (!touch.exists()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            // A missing file is created empty first, so its mode can be set before the password
            // reaches it. If creating it fails, no mode is tried and the result stays false.
            restricted = touch.open(QIODevice::WriteOnly);
            touch.close();
        }
        restricted = restricted && QFile::setPermissions(file, kOwnerOnly);
    }
    store.setValue(kCatalogueSettingKey, setting);
    store.sync();
    // The mode is set again after sync, in case writing left the file with another mode. It is
    // skipped when the first restriction already failed, so the result stays false.
    if (secret && restricted) {
        restricted = QFile::setPermissions(file, kOwnerOnly);
    }
    // A setting without a password counts as restricted, so only the write status decides.
    const bool saved = store.status() == QSettings::NoError && restricted;
    if (!saved) {
        LogFailure("the catalogue setting was not saved in " + file.toStdString());
    }
    return saved;
}

bool KeepStoredPasswordPrivate(const QSettings& store)
{
    const QString file = store.fileName();
    // When no password is stored or the file does not exist yet, there is nothing to do, and that
    // counts as success.
    if (!HoldsPassword(ReadCatalogueSetting(store)) || !QFileInfo::exists(file)) {
        return true;
    }
    if (!QFile::setPermissions(file, kOwnerOnly)) {
        LogFailure("the settings file " + file.toStdString() +
                   " holds a password and cannot be made private");
        return false;
    }
    return true;
}
