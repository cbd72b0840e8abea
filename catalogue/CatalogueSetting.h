#pragma once

#include <QString>

class QSettings;

// The settings key of the catalogue: an SQLite file or a postgresql:// URL;
// empty or absent for the default file.
inline constexpr char kCatalogueSettingKey[] = "Library/Catalogue";

QString ReadCatalogueSetting(const QSettings& store);

// Stores `setting` under the key and writes the settings file at once, so a
// crash later does not lose the user's choice. The password stays in the URL
// in clear, as the command line and QUORVEL_CATALOGUE take it, so a setting
// that holds one makes the file readable and writable by its owner only
// (0600), whatever mode it had; the mode is kept when the file is written
// again. False, with nothing stored, for a setting ParseCatalogueLocation
// refuses; false too when the file could not be written or restricted (the
// cause is in the log, the password masked). Caller's thread (QSettings is not
// shared between threads).
bool StoreCatalogueSetting(QSettings& store, const QString& setting);

// Makes the settings file its owner's alone when the stored catalogue setting
// holds a password: a file written by an older program, copied, or opened up
// by hand must not keep showing it. Does nothing otherwise, and writes no
// value. False when the mode could not be set (the cause is in the log).
// Caller's thread.
bool KeepStoredPasswordPrivate(const QSettings& store);
