#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

// The chart blocks made last, by record content, so that a chart loaded
// again (a reload, several people on one run) costs a file check instead of
// a decode. An entry holds while its file keeps its size and modification
// time; one made from the library's own copy of the content (no path) holds
// for good. Bounded in entries (a block is at most about 1.2 MB). Any thread.
class ChartCache
{
public:
    explicit ChartCache(std::size_t entries) : m_most(entries) {}

    // The block of `sha256` when it was made from `path` as the file is now.
    std::shared_ptr<const std::string> Find(const std::string& sha256, const std::string& path);
    void Keep(const std::string& sha256, const std::string& path,
              std::shared_ptr<const std::string> block);

private:
    struct Entry
    {
        std::string sha256;
        std::string path;
        std::int64_t size = -1;
        std::int64_t mtime = 0;
        std::shared_ptr<const std::string> block;
    };
    std::size_t m_most;
    std::list<Entry> m_entries; // most recently used first
    std::mutex m_mutex;
};
