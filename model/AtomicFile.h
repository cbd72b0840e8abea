#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Why a file could not be replaced. The old file, if any, is then unchanged.
enum class WriteError
{
    None,
    NotAFile,          // the name is a directory, a FIFO, a device or a socket
    NoFolder,          // the folder does not exist
    FolderNotWritable, // no new file can be made in the folder
    FileNotWritable,   // the existing file may not be written by this user
    WriteFailed,       // the disk filled up or the write failed otherwise
};

// What a writer built on AtomicFile reports: true when the file was replaced.
struct WriteResult
{
    WriteError error = WriteError::None;
    // The system's error number behind `error` (errno), 0 when none was given.
    int systemError = 0;
    // Implicit, so callers that only ask "did it work" stay plain bool tests.
    operator bool() const { return error == WriteError::None; }
};

// Replaces one file as a whole or not at all. The new content goes to a
// temporary file beside the target (same folder, short name, so a name near
// the 255-byte limit still fits), is flushed and synced, gets the old file's
// mode (and owner, where allowed), and is renamed over the target. A symbolic
// link is followed: its final target is replaced and the link stays a link.
// Until Commit() succeeds the target is untouched; on any failure, and on
// destruction without commit, the temporary is removed.
//
// Not thread-safe; one object per writer. The temporary is registered so that
// RemoveLiveTemporaries() can delete it from a signal handler.
class AtomicFile
{
public:
    explicit AtomicFile(const std::filesystem::path& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the target is refused or no temporary could be made; Error()
    // says why.
    bool IsOpen() const { return m_fd >= 0; }
    WriteError Error() const { return m_error; }
    // The system's error number of the failure (errno), 0 when it had none.
    int SystemError() const { return m_errno; }
    WriteResult Result() const { return {m_error, m_errno}; }

    // The temporary, for libraries that insist on writing to a file name. They
    // must write it in place (truncate, not delete and re-create).
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

    // Appends bytes; false (and Error() WriteFailed) on a short write.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }

    // Syncs, closes and renames the temporary over the target. False leaves
    // the target as it was and removes the temporary.
    bool Commit();

    // Removes the temporary now; the target stays as it was.
    void Discard();

private:
    bool Fail(WriteError error);

    std::filesystem::path m_target; // the final file, after following links
    std::filesystem::path m_temporary;
    int m_fd = -1;
    int m_slot = -1; // in the registry of live temporaries
    bool m_hadOldFile = false;
    unsigned m_oldMode = 0;
    unsigned m_oldUid = 0;
    unsigned m_oldGid = 0;
    WriteError m_error = WriteError::None;
    int m_errno = 0;
};

// Writes `size` bytes as the whole new content of `target`.
WriteResult WriteFileAtomically(const std::filesystem::path& target, const void* data,
                                std::size_t size);

// Whether `target` could be replaced now: makes and removes a temporary beside
// it, touching nothing else. For a check before work that cannot be undone.
WriteError CheckWritable(const std::filesystem::path& target);

// Follows symbolic links (up to 40) to the file a write would replace; a
// dangling link gives the name it points at. Other paths come back as given.
std::filesystem::path FinalTarget(const std::filesystem::path& path);

// True when both names reach the same existing file (device and inode), so
// links and other spellings of one file count as the same.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Why a write failed, for a message: a phrase without final stop, in the
// current edition. Empty for None.
std::string_view WriteErrorReason(WriteError error);

// The phrase for a failed write followed by the system's own words for it,
// e.g. "the folder cannot be written (Permission denied)". Empty for success.
std::string WriteFailureText(const WriteResult& result);

// Unlinks every temporary an AtomicFile holds at this moment. Async-signal-
// safe: meant for a SIGINT/SIGTERM handler that then re-raises the signal.
void RemoveLiveTemporaries();
