/*
 * Replaces a file's contents all at once. A uniquely named temporary is created beside the target,
 * filled, synced and renamed over it, so readers see either the old file or the new one. The
 * constructor resolves symlinks, refuses targets that are not regular writable files, records an
 * existing file's mode and owner, and opens the temporary. Write and then Commit must follow in
 * that order. Discard, called by the destructor and by every failure, closes and unlinks whatever
 * is left. Each temporary's path sits in a fixed slot table, so RemoveLiveTemporaries can unlink
 * them from a signal handler.
 */
#include "model/AtomicFile.h"

#include "model/Texts.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Temporaries alive at this moment, readable from a signal handler: fixed
// storage and lock-free flags only.
struct LiveSlot
{
    // taken reserves the slot for one writer, and live says its path may be unlinked. The path is
    // copied before live is set, and live is cleared before taken, so a handler never reads a path
    // that is being rewritten.
    std::atomic<bool> taken{false};
    std::atomic<bool> live{false};
    std::array<char, 4096> path{};
};
std::array<LiveSlot, 16> g_live;

// Claims the first free slot with a compare-exchange. A path of 4096 characters or more fits no
// slot, because the terminating NUL must fit too.
int RegisterTemporary(const std::string& path)
{
    for (std::size_t i = 0; i < g_live.size(); ++i) {
        LiveSlot& slot = g_live[i];
        bool expected = false;
        if (path.size() < slot.path.size() && slot.taken.compare_exchange_strong(expected, true)) {
            std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
            slot.live.store(true);
            return static_cast<int>(i);
        }
    }
    return -1; // more writers than slots: the file is still removed on failure
}

void UnregisterTemporary(int index)
{
    if (index < 0) {
        return;
    }
    LiveSlot& slot = g_live[static_cast<std::size_t>(index)];
    slot.live.store(false);
    slot.taken.store(false);
}

// Continues after partial writes; for example, 1000 of 3000 bytes written leaves 2000 to go from
// the advanced pointer. EINTR retries, and any other error fails.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Turns the errno of lstat or open into a category. A missing path becomes NoFolder, and a full
// disk or quota becomes WriteFailed. Everything else, such as EACCES or EROFS, becomes
// FolderNotWritable.
WriteError CreateError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return WriteError::NoFolder;
    case ENOSPC:
    case EDQUOT:
        return WriteError::WriteFailed;
    default:
        return WriteError::FolderNotWritable;
    }
}

fs::path FolderOf(const fs::path& file)
{
    // A bare name like "a.json" gives ".", which keeps the temporary on the target's filesystem,
    // where rename can replace it.
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A short name, whatever the target's length: ".qv" + 6 random letters + ".tmp".
std::string TemporaryName(std::mt19937& random)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".qv";
    for (int i = 0; i < 6; ++i) {
        // The alphabet has 36 characters; sizeof counts the terminating NUL, hence the -1.
        name += kLetters[random() % (sizeof kLetters - 1)];
    }
    return name + ".tmp";
}

} // namespace

// Follows at most 40 symlink hops, so that the rename replaces the file a link points to and not
// the link itself. A relative link is resolved against the folder of the link: /d/link holding
// ../x gives /d/../x. The walk stops at the first path that is missing or is not a link.
fs::path FinalTarget(const fs::path& path)
{
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st
        {
        };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::array<char, 4096> buffer{};
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) {
            return current;
        }
        const fs::path next(std::string(buffer.data(), static_cast<std::size_t>(n)));
        current = next.is_absolute() ? next : FolderOf(current) / next;
    }
    return current;
}

// Compares device and inode after following links. It is false when either stat fails.
bool SameFile(const fs::path& a, const fs::path& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Uses only atomic loads and unlink, so it can run inside a signal handler.
void RemoveLiveTemporaries()
{
    for (LiveSlot& slot : g_live) {
        if (slot.live.load()) {
            ::unlink(slot.path.data());
        }
    }
}

AtomicFile::AtomicFile(const fs::path& target)
{
    if (target.empty()) {
        m_error = WriteError::NoFolder;
        return;
    }
    m_target = FinalTarget(target);
    struct stat st
    {
    };
    if (::lstat(m_target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            m_error = WriteError::NotAFile;
            return;
        }
        // The rename would replace a file the user may not write; refuse as an
        // in-place write would.
        if (::access(m_target.c_str(), W_OK) != 0) {
            m_errno = errno;
            m_error =
                m_errno == EROFS ? WriteError::FolderNotWritable : WriteError::FileNotWritable;
            return;
        }
        m_hadOldFile = true;
        // Keeps the permission bits together with the set-id and sticky bits.
        m_oldMode = st.st_mode & 07777;
        m_oldUid = st.st_uid;
        m_oldGid = st.st_gid;
    } else if (errno != ENOENT) {
        m_errno = errno;
        m_error = CreateError(m_errno);
        return;
    }

    std::random_device seed;
    std::mt19937 random(seed());
    const fs::path folder = FolderOf(m_target);
    // Tries up to 16 random names. The slot is registered before open, so a signal arriving right
    // after creation still finds the file. Only EEXIST moves on to another name. If all 16 names
    // were taken, the error becomes FolderNotWritable.
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temporary = folder / TemporaryName(random);
        m_slot = RegisterTemporary(m_temporary.string());
        // O_EXCL: never follow or reuse something already there. Mode 0666
        // lets the umask decide for a new file; an old file's mode is copied
        // at commit.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            return;
        }
        const int error = errno;
        UnregisterTemporary(m_slot);
        m_slot = -1;
        if (error != EEXIST) {
            m_errno = error;
            m_error = CreateError(error);
            break;
        }
    }
    if (m_error == WriteError::None) {
        m_error = WriteError::FolderNotWritable;
    }
    // A failed open leaves no temporary of ours, so Discard must not unlink a file another process
    // created under that name.
    m_temporary.clear();
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(WriteError error)
{
    // Taken first: Discard's own calls may change errno.
    m_errno = errno;
    m_error = error;
    Discard();
    return false;
}

bool AtomicFile::Write(const void* data, std::size_t size)
{
    // After a failed constructor, a Commit or a Fail, the descriptor is -1, and Write returns
    // false without touching the recorded error.
    if (m_fd < 0) {
        return false;
    }
    if (!WriteAll(m_fd, static_cast<const char*>(data), size)) {
        return Fail(WriteError::WriteFailed);
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (m_fd < 0) {
        return false;
    }
    if (m_hadOldFile) {
        // Owner first: chown may clear set-id bits that fchmod then restores.
        // Only root may give a file away; anyone else keeps their own.
        if (::fchown(m_fd, m_oldUid, m_oldGid) != 0) {
            // Not allowed: the new file is the writer's, as any new file is.
        }
        if (::fchmod(m_fd, m_oldMode) != 0) {
            return Fail(WriteError::WriteFailed);
        }
    }
    // The file is closed even when fsync failed. m_fd is reset before the rename, so Fail's
    // Discard does not close it twice but still unlinks the temporary.
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        return Fail(WriteError::WriteFailed);
    }
    // After the rename, the temporary's name refers to the target, so it is cleared before
    // anything could Discard it.
    UnregisterTemporary(m_slot);
    m_slot = -1;
    m_temporary.clear();
    // The rename itself survives a crash only once the folder is synced.
    const int dir = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    UnregisterTemporary(m_slot);
    m_slot = -1;
}

WriteResult WriteFileAtomically(const fs::path& target, const void* data, std::size_t size)
{
    // Commit's outcome is carried by Result(). On any failure, the destructor removes the
    // temporary.
    AtomicFile file(target);
    if (file.IsOpen() && file.Write(data, size)) {
        file.Commit();
    }
    return file.Result();
}

WriteError CheckWritable(const fs::path& target)
{
    // Actually creates a temporary in the target's folder, which is the check that the folder
    // accepts new files.
    AtomicFile probe(target);
    return probe.Error(); // the destructor removes the temporary
}

std::string WriteFailureText(const WriteResult& result)
{
    // Failure text looks like the reason followed by the system message in parentheses, for
    // example "... (No space left on device)".
    if (result) {
        return {};
    }
    std::string text(WriteErrorReason(result.error));
    if (result.systemError != 0) {
        text += " (" + std::string(std::strerror(result.systemError)) + ")";
    }
    return text;
}

std::string_view WriteErrorReason(WriteError error)
{
    switch (error) {
    // None has no reason and gives an empty view.
    case WriteError::None:
        break;
    case WriteError::NotAFile:
        return Text(TextId::FileWriteNotAFile);
    case WriteError::NoFolder:
        return Text(TextId::FileWriteNoFolder);
    case WriteError::FolderNotWritable:
        return Text(TextId::FileWriteFolderNotWritable);
    case WriteError::FileNotWritable:
        return Text(TextId::FileWriteFileNotWritable);
    case WriteError::WriteFailed:
        return Text(TextId::FileWriteFailed);
    }
    return {};
}
