#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs of a few kilobytes mounted at a new folder, to fill a disk for real.
// Mounting needs root (CI runs the tests as root); elsewhere Mounted() is
// false and Why() says so, for GTEST_SKIP.
class SmallDisk
{
public:
    SmallDisk(const std::filesystem::path& at, const char* options) : m_at(at)
    {
        std::filesystem::create_directories(m_at);
        if (::geteuid() != 0) {
            m_why = "mounting a small tmpfs needs root";
        } else if (::mount("tmpfs", m_at.c_str(), "tmpfs", 0, options) != 0) {
            m_why = "tmpfs cannot be mounted here";
        } else {
            m_mounted = true;
        }
    }
    ~SmallDisk()
    {
        if (m_mounted) {
            ::umount2(m_at.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // Makes the mounted disk read-only (for a folder that cannot be written).
    bool RemountReadOnly()
    {
        return m_mounted &&
               ::mount("tmpfs", m_at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
    std::string m_why;
};
