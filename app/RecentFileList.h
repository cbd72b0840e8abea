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
    // Writes the list merged with what the store holds now: another program
    // instance may have saved its own files since Load. This list's entries
    // come first; the store's others follow, except those removed here. The
    // store is synced (re-read) first. The list itself becomes the merge.
    void Save(QSettings& store);

    // Puts the path first; an entry naming the same file moves up.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
    QStringList m_removed; // taken off here; not brought back by a merge
};
