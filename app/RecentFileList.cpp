/*
 * Holds the recent-file list in memory and moves it to and from QSettings. Load reads the numbered
 * keys, Add and Remove edit the list in memory, and Save merges it with whatever the store holds
 * by then before rewriting the section. m_removed records entries taken off here so the merge does
 * not bring them back, until Add names the same file again.
 */
#include "app/RecentFileList.h"

#include "qtcommon/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString KeyOf(int number)
{
    return kSection + QStringLiteral("/File%1").arg(number);
}

// Compares cleaned absolute paths, so "dir/../a.rec" and "a.rec" match when the current folder is
// the same; the comparison is textual and links are not resolved.
bool SameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QStringList StoredEntries(QSettings& store)
{
    QStringList entries;
    for (int i = 1; i <= RecentFileList::kCapacity; ++i) {
        // Missing or empty keys are skipped, so gaps such as a missing File3 close up.
        const QString path = PathFromSettingValue(store.value(KeyOf(i)));
        if (!path.isEmpty()) {
            entries.append(path);
        }
    }
    return entries;
}

bool ContainsFile(const QStringList& list, const QString& path)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& entry) { return SameFile(entry, path); });
}

} // namespace

void RecentFileList::Load(QSettings& store)
{
    m_entries = StoredEntries(store);
    m_removed.clear();
}

void RecentFileList::Save(QSettings& store)
{
    // Re-reads the store so files saved by another instance since Load are seen.
    store.sync();
    for (const QString& stored : StoredEntries(store)) {
        // Example: 3 entries here and 5 others stored give 8 entries; any further stored files are
        // dropped.
        if (m_entries.size() < kCapacity && !ContainsFile(m_entries, stored) &&
            !ContainsFile(m_removed, stored)) {
            m_entries.append(stored);
        }
    }
    // Clearing the section before rewriting from File1 removes keys left over from a longer
    // earlier list.
    store.remove(kSection);
    for (int i = 0; i < m_entries.size(); ++i) {
        store.setValue(KeyOf(i + 1), PathSettingValue(m_entries[i]));
    }
}

void RecentFileList::Add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing before prepending keeps each file in the list once.
    m_entries.removeIf([&](const QString& entry) { return SameFile(entry, absolute); });
    m_entries.prepend(absolute);
    // Re-adding a file lets merges bring it back again.
    m_removed.removeIf([&](const QString& entry) { return SameFile(entry, absolute); });
    while (m_entries.size() > kCapacity) {
        m_entries.removeLast();
    }
}

void RecentFileList::Remove(int index)
{
    // An out-of-range index is ignored.
    if (index >= 0 && index < m_entries.size()) {
        m_removed.append(m_entries.takeAt(index));
    }
}
