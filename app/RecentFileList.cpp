#include "app/RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString KeyOf(int number)
{
    return kSection + QStringLiteral("/File%1").arg(number);
}

bool SameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

void RecentFileList::Load(QSettings& store)
{
    m_entries.clear();
    for (int i = 1; i <= kCapacity; ++i) {
        const QString path = store.value(KeyOf(i)).toString();
        if (!path.isEmpty()) {
            m_entries.append(path);
        }
    }
}

void RecentFileList::Save(QSettings& store) const
{
    store.remove(kSection);
    for (int i = 0; i < m_entries.size(); ++i) {
        store.setValue(KeyOf(i + 1), m_entries[i]);
    }
}

void RecentFileList::Add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_entries.removeIf([&](const QString& entry) { return SameFile(entry, absolute); });
    m_entries.prepend(absolute);
    while (m_entries.size() > kCapacity) {
        m_entries.removeLast();
    }
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_entries.size()) {
        m_entries.removeAt(index);
    }
}
