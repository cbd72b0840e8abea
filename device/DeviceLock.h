#pragma once

#include <optional>
#include <string>

// An exclusive advisory lock (flock) standing for one instrument, so that two
// programs never interleave their exchanges with it. Released when the
// object is destroyed or moved from; a crashed holder releases it too, as the
// kernel drops the lock with the descriptor. Any thread; not shared between
// threads.
class DeviceLock
{
public:
    // Locks `file` without waiting: a device node as it is (opened read-only,
    // never created), or a lock file of our own that is created when missing.
    // On failure `error` says why: kInUseByAnotherProgram when another holder
    // has it, else the system's cause.
    static std::optional<DeviceLock> Acquire(const std::string& file, bool createFile,
                                             std::string& error);

    DeviceLock(DeviceLock&& other) noexcept;
    DeviceLock& operator=(DeviceLock&& other) noexcept;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

private:
    explicit DeviceLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The cause an Acquire refused with because someone else holds the lock; the
// link recognises it to tell the user in plain words.
inline constexpr const char* kInUseByAnotherProgram = "in use by another program";
