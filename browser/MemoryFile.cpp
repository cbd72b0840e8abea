/*
 * Keeps anonymous memory-backed files from memfd_create, reachable through their /proc/self/fd
 * link, and reads them back by offset.
 */
#include "browser/MemoryFile.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile(const char* label)
{
    m_fd = ::memfd_create(label, MFD_CLOEXEC);
    if (m_fd < 0) {
        m_errno = errno;
        return;
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

long MemoryFile::Read(std::size_t offset, char* buffer, std::size_t size)
{
    for (;;) {
        // Retries on EINTR. Other errors are kept for SystemError, and 0 means end of file.
        const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            m_errno = errno;
            return -1;
        }
    }
}
