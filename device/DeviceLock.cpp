/*
 * Takes a non-blocking exclusive flock on a descriptor and ties the lock's life to the DeviceLock
 * that owns that descriptor, so closing it releases the lock.
 */
#include "device/DeviceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

std::optional<DeviceLock> DeviceLock::Acquire(const std::string& file, bool createFile,
                                              std::string& error)
{
    const int flags = O_RDONLY | O_CLOEXEC | (createFile ? O_CREAT : 0);
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) {
        error = file + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may overwrite it.
        const int cause = errno;
        ::close(fd);
        // Only EWOULDBLOCK, a lock already held elsewhere, becomes kInUseByAnotherProgram.
        error = cause == EWOULDBLOCK ? std::string(kInUseByAnotherProgram)
                                     : file + ": " + std::strerror(cause);
        return std::nullopt;
    }
    return DeviceLock(fd);
}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        // The source is left at -1, so its destructor closes nothing.
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DeviceLock::~DeviceLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}
