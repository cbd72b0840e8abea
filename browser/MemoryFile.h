#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A file that lives in memory only, reachable by a name, for libraries that
// insist on writing to a file name. Nothing they write can fail on a full
// disk, so the only disk write, and its error, stays ours. Closed and freed
// on destruction.
//
// Not thread-safe; one object per writer.
class MemoryFile
{
public:
    // `label` names the file in /proc listings only.
    explicit MemoryFile(const char* label);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // False when the system refused the file; SystemError() says why.
    bool IsOpen() const { return m_fd >= 0; }
    int SystemError() const { return m_errno; }

    // A name that opens this file (for writing it truncates it in place).
    const std::filesystem::path& Path() const { return m_path; }

    // Calls `sink(data, size)` for each piece of the content, in order, until
    // it returns false. False when reading failed (SystemError() says why) or
    // the sink refused a piece.
    template <typename Sink> bool ReadAll(Sink&& sink);

private:
    long Read(std::size_t offset, char* buffer, std::size_t size);

    int m_fd = -1;
    int m_errno = 0;
    std::filesystem::path m_path;
};

template <typename Sink> bool MemoryFile::ReadAll(Sink&& sink)
{
    char buffer[1 << 16];
    std::size_t offset = 0;
    for (;;) {
        const long n = Read(offset, buffer, sizeof buffer);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!sink(buffer, static_cast<std::size_t>(n))) {
            return false;
        }
        offset += static_cast<std::size_t>(n);
    }
}
