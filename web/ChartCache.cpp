/*
 * Keeps recently built chart blocks keyed by content digest and source path, valid only while the
 * file's size and nanosecond modification time stay unchanged. StampOf reads both before the mutex
 * is taken, so the file check runs outside the lock; Find compares that stamp and Keep stores it.
 * An empty path gets the fixed stamp of -1 and 0, so entries made without a path match for as long
 * as they stay in the list.
 */
#include "web/ChartCache.h"

#include <sys/stat.h>

namespace {

// Size and modification time in nanoseconds; false when the file is gone.
bool StampOf(const std::string& path, std::int64_t* size, std::int64_t* mtime)
{
    if (path.empty()) {
        *size = -1;
        *mtime = 0;
        return true;
    }
    struct stat st
    {
    };
    // A missing or unreadable file makes Find miss and Keep store nothing.
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    *size = st.st_size;
    *mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

std::shared_ptr<const std::string> ChartCache::Find(const std::string& sha256,
                                                    const std::string& path)
{
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    if (!StampOf(path, &size, &mtime)) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->sha256 == sha256 && it->path == path && it->size == size && it->mtime == mtime) {
            // Moving a hit to the front keeps the list in least-recently-used order; splicing
            // leaves the iterator valid, so the block is still read through it after the move.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->block;
        }
    }
    return nullptr;
}

void ChartCache::Keep(const std::string& sha256, const std::string& path,
                      std::shared_ptr<const std::string> block)
{
    Entry entry{sha256, path, -1, 0, std::move(block)};
    if (!StampOf(path, &entry.size, &entry.mtime)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    // At most one entry is kept per digest: a newer block replaces any older one, whatever its
    // path.
    m_entries.remove_if([&sha256](const Entry& e) { return e.sha256 == sha256; });
    m_entries.push_front(std::move(entry));
    // Evicts from the back, the least recently used end; a shared_ptr a caller already holds keeps
    // an evicted block alive.
    while (m_entries.size() > m_most) {
        m_entries.pop_back();
    }
}
