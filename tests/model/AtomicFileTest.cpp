/*
 * Exercises WriteFileAtomically and AtomicFile against real files in a fresh folder per test,
 * which TestFolderFixture provides as m_dir. Each test sets up a situation on disk and replaces a
 * path or is refused. It then checks the content, mode, owner and links of what remains, and
 * counts the folder's entries to show no temporary was left. Some cases depend on the environment:
 * the owner check runs only as root, the full-disk case skips when SmallDisk is not mounted, and
 * the read-only case writes through RunUnprivileged. The last test checks that
 * ReadRecordFileChecked refuses non-files.
 */
#include "model/AtomicFile.h"

#include "model/RecordFile.h"
#include "tests/common/FileContents.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public TestFolderFixture
{
protected:
    AtomicFileTest() : TestFolderFixture("quorvel-atomic-") {}
    static void Put(const fs::path& path, const std::string& text)
    {
        // The unnamed stream is flushed and closed at the end of this statement, so the file holds
        // exactly text when Put returns; an existing file is truncated.
        std::ofstream(path, std::ios::binary) << text;
    }
    static WriteResult Replace(const fs::path& path, const std::string& text)
    {
        return WriteFileAtomically(path, text.data(), text.size());
    }
    std::size_t EntriesIn(const fs::path& dir) const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

TEST_F(AtomicFileTest, ReplacingKeepsModeOwnerAndLinks)
{
    const fs::path secret = m_dir / "secret.txt";
    Put(secret, "old");
    ::chmod(secret.c_str(), 0600);
    ASSERT_TRUE(Replace(secret, "new"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Slurp(secret), "new");

    // A link, relative and two hops long, stays a link; its final target
    // gets the content.
    fs::create_directories(m_dir / "real");
    Put(m_dir / "real" / "data.txt", "old");
    fs::create_symlink("real/data.txt", m_dir / "hop");
    // link.txt -> hop -> real/data.txt, with both targets relative to m_dir, so each hop must be
    // resolved from the link's own folder.
    fs::create_symlink("hop", m_dir / "link.txt");
    ASSERT_TRUE(Replace(m_dir / "link.txt", "through the link"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "hop"));
    EXPECT_EQ(Slurp(m_dir / "real" / "data.txt"), "through the link");

    const fs::path foreign = m_dir / "foreign.txt";
    Put(foreign, "theirs");
    if (::geteuid() == 0) {
        // Root replacing another user's file gives it back to that user.
        ASSERT_EQ(::chown(foreign.c_str(), 4321, 4321), 0);
        ASSERT_TRUE(Replace(foreign, "new"));
        ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
    } else {
        // Anyone else may not swap out a file they could not write.
        ::chmod(foreign.c_str(), 0444);
        EXPECT_EQ(Replace(foreign, "new").error, WriteError::FileNotWritable);
        EXPECT_EQ(Slurp(foreign), "theirs");
    }
}

TEST_F(AtomicFileTest, RefusesWhatIsNotAFileAndLeavesIt)
{
    fs::create_directory(m_dir / "out.xlsx");
    ASSERT_EQ(::mkfifo((m_dir / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink("out.xlsx", m_dir / "to-dir.csv");
    for (const char* name : {"out.xlsx", "pipe.txt", "to-dir.csv"}) {
        EXPECT_EQ(Replace(m_dir / name, "x").error, WriteError::NotAFile) << name;
    }
    EXPECT_EQ(Replace("/dev/null", "x").error, WriteError::NotAFile);
    EXPECT_TRUE(fs::is_directory(m_dir / "out.xlsx"));
    EXPECT_TRUE(fs::is_fifo(m_dir / "pipe.txt"));
    // Only the three names made above remain, so no refusal leaves a temporary behind.
    EXPECT_EQ(EntriesIn(m_dir), 3u);
    EXPECT_EQ(Replace(m_dir / "none" / "x.txt", "x").error, WriteError::NoFolder);
    EXPECT_EQ(Replace(fs::path(), "x").error, WriteError::NoFolder);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    const fs::path target = m_dir / "export.txt";
    Put(target, "the old export");
    // A file-size limit fails the write as a full disk would.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const WriteResult result = Replace(target, std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.error, WriteError::WriteFailed);
    EXPECT_EQ(Slurp(target), "the old export");
    EXPECT_EQ(EntriesIn(m_dir), 1u);
}

TEST_F(AtomicFileTest, FullDiskAndReadOnlyFolder)
{
    SmallDisk disk(m_dir / "disk", "size=64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const fs::path target = m_dir / "disk" / "export.txt";
    Put(target, "the old export");
    // 256 KiB cannot fit on the 64k disk, so this write fails on real space rather than on a
    // limit.
    EXPECT_EQ(Replace(target, std::string(256 * 1024, 'x')).error, WriteError::WriteFailed);
    EXPECT_EQ(Slurp(target), "the old export");
    EXPECT_EQ(EntriesIn(m_dir / "disk"), 1u);

    ASSERT_TRUE(disk.RemountReadOnly());
    EXPECT_EQ(Replace(target, "new").error, WriteError::FolderNotWritable);
    EXPECT_EQ(Replace(m_dir / "disk" / "fresh.txt", "new").error, WriteError::FolderNotWritable);
    EXPECT_EQ(Slurp(target), "the old export");
}

TEST_F(AtomicFileTest, ReadOnlyFolderForAUser)
{
    fs::permissions(m_dir, fs::perms::owner_write, fs::perm_options::remove);
    std::string why;
    // The error crosses back as the decimal text of its enum value, because RunUnprivileged yields
    // a string; an empty result means the run could not happen, with the reason in why.
    const auto error = RunUnprivileged(
        m_dir,
        [this] { return std::to_string(static_cast<int>(Replace(m_dir / "x.txt", "new").error)); },
        &why);
    ASSERT_TRUE(error.has_value()) << why;
    EXPECT_EQ(*error, std::to_string(static_cast<int>(WriteError::FolderNotWritable)));
    EXPECT_EQ(EntriesIn(m_dir), 0u);
}

TEST_F(AtomicFileTest, NameAtTheSystemLimitSaves)
{
    // A temporary named by adding to this name would pass the 255-byte name limit of common file
    // systems; the second call replaces an existing file of this length.
    const fs::path longName = m_dir / (std::string(246, 'n') + ".xlsx"); // 251 bytes
    ASSERT_TRUE(Replace(longName, "first"));
    ASSERT_TRUE(Replace(longName, "second"));
    EXPECT_EQ(Slurp(longName), "second");
    EXPECT_EQ(EntriesIn(m_dir), 1u);
}

TEST_F(AtomicFileTest, SignalCleanupRemovesLiveTemporariesOnly)
{
    Put(m_dir / "keep.txt", "old");
    AtomicFile file(m_dir / "keep.txt");
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("half"));
    const fs::path temporary = file.TemporaryPath();
    ASSERT_TRUE(fs::exists(temporary));
    EXPECT_EQ(temporary.parent_path(), m_dir);
    // The temporary sits in the target's folder, so the final rename stays on one file system, and
    // its short name fits however long the target's name is.
    EXPECT_LE(temporary.filename().string().size(), 16u);
    // Removes the still-open AtomicFile's temporary, as a signal handler would, without touching
    // the target.
    RemoveLiveTemporaries();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(Slurp(m_dir / "keep.txt"), "old");

    // A committed file is no longer a temporary.
    ASSERT_TRUE(Replace(m_dir / "done.txt", "done"));
    RemoveLiveTemporaries();
    EXPECT_EQ(Slurp(m_dir / "done.txt"), "done");
}

TEST_F(AtomicFileTest, SameFileSeesLinksAndSpellings)
{
    Put(m_dir / "a.LQRec", "x");
    Put(m_dir / "b.LQRec", "x");
    fs::create_symlink("a.LQRec", m_dir / "link.LQRec");
    fs::create_hard_link(m_dir / "a.LQRec", m_dir / "hard.LQRec");
    EXPECT_TRUE(SameFile(m_dir / "a.LQRec", m_dir / "." / "a.LQRec"));
    EXPECT_TRUE(SameFile(m_dir / "a.LQRec", m_dir / "link.LQRec"));
    EXPECT_TRUE(SameFile(m_dir / "a.LQRec", m_dir / "hard.LQRec"));
    EXPECT_FALSE(SameFile(m_dir / "a.LQRec", m_dir / "b.LQRec"));
    EXPECT_FALSE(SameFile(m_dir / "a.LQRec", m_dir / "missing"));
}

TEST_F(AtomicFileTest, RecordReaderRefusesWhatIsNotAFileWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((m_dir / "pipe.LQRec").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder.LQRec");
    struct Case
    {
        fs::path path;
        RecordReadError error;
    };
    // Opening a FIFO for reading blocks until a writer appears and /dev/zero never ends, so these
    // must be refused by type before any read.
    for (const Case& c : {Case{m_dir / "pipe.LQRec", RecordReadError::IsFifo},
                          Case{m_dir / "folder.LQRec", RecordReadError::IsDirectory},
                          Case{"/dev/zero", RecordReadError::IsDevice}}) {
        RawRecord image;
        const RecordReadResult r = ReadRecordFileChecked(image, c.path);
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.model, 0);
        EXPECT_NE(RecordReadReason(r.error), RecordReadReason(RecordReadError::CannotOpen));
    }
}

} // namespace
