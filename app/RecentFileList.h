#pragma once

#include <QStringList>

class QSettings;

// The most recently opened record files, newest first, at most eight, kept in
// the settings as "Recent File List/File1".."File8".
class RecentFileList
{
public:
    static constexpr int kCapacity = 8;

    void Load(QSettings& store);
    void Save(QSettings& store) const;

    // Puts the path first; an entry naming the same file moves up.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
};
