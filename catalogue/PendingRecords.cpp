/*
 * Keeps a per-user queue file of records the program saved that wait to be added to a catalogue.
 * Each line holds the catalogue's description, the record's hash, its first-seen time and its
 * path, split by tabs, with escapes. QueuePendingRecord appends a line under an exclusive flock.
 * AddPendingRecords takes the same lock, indexes the lines meant for the given catalogue with
 * their queued hash as baseline, and rewrites the file with the lines that stay.
 */
#include "catalogue/PendingRecords.h"

#include "catalogue/Catalogue.h"
#include "catalogue/RecordScan.h"
#include "diag/Log.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paths may hold any byte but NUL; a line holds one entry, fields split by tabs.
std::string Escape(const std::string& text)
{
    // Backslash, tab and newline become a backslash followed by a backslash, t or n, so a field
    // never holds a raw separator.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end stays as it is. After a backslash, t and n give tab and
        // newline, and any other character stands for itself, so a doubled backslash gives one.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

struct Entry
{
    std::string catalogue; // CatalogueLocation::Describe()
    PendingRecord record;
    std::string line; // as stored, for writing back what stays
};

std::vector<std::string> Split(const std::string& line)
{
    // Starts with one empty field, so a line with three tabs gives four fields; no unescaping
    // happens here.
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<Entry> Parse(const std::string& content)
{
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size(); // a line cut by a crash is dropped below
        }
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        const std::vector<std::string> f = Split(line);
        // A line is kept only with exactly four fields, a 64-character hash and a closing newline,
        // so a last line without one is skipped.
        if (f.size() != 4 || f[1].size() != 64 || end == content.size()) {
            continue;
        }
        Entry e;
        e.catalogue = Unescape(f[0]);
        e.record.sha256 = f[1];
        // A field that is not a number gives 0.
        e.record.firstSeen = std::strtoll(f[2].c_str(), nullptr, 10);
        e.record.path = Unescape(f[3]);
        // The raw line is kept with its newline, so lines that stay are written back byte for
        // byte.
        e.line = line + '\n';
        entries.push_back(std::move(e));
    }
    return entries;
}

// An open, locked queue file; closing it releases the lock.
class LockedFile
{
public:
    // Mode 0600 applies only when the open creates the file. A failed open leaves m_fd negative,
    // and no lock is tried.
    explicit LockedFile(const fs::path& path, int flags) : m_fd(::open(path.c_str(), flags, 0600))
    {
        // flock is retried only when a signal interrupts it.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LockedFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Loops over partial writes and retries interrupted ones; a zero or failed write returns false.
bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Log(diag::Level level, const std::string& text)
{
    if (diag::Enabled()) {
        diag::Write(level, "catalogue", text);
    }
}

} // namespace

fs::path PendingRecordsFile()
{
    // An empty setting gives the default location. When that is an SQLite file, the queue sits in
    // the same folder.
    const std::optional<CatalogueLocation> fallback = ParseCatalogueLocation(std::string());
    if (fallback && fallback->engine == CatalogueLocation::Engine::Sqlite) {
        return fs::path(fallback->sqlitePath).parent_path() / "pending-records.txt";
    }
    // The default names a server: the user's data folder keeps the queue.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The home folder is used when Qt names no writable data location.
    if (base.isEmpty()) {
        base = QDir::homePath() + "/.local/share";
    }
    return fs::path((base + "/quorvel").toStdString()) / "pending-records.txt";
}

fs::path SavedRunsFile()
{
    return PendingRecordsFile().parent_path() / "SavedRuns.txt";
}

bool QueuePendingRecord(const CatalogueLocation& location, const PendingRecord& record,
                        std::string* error)
{
    const fs::path file = PendingRecordsFile();
    std::error_code ignored;
    // Errors are ignored: a folder that cannot be made shows up as the open below failing.
    fs::create_directories(file.parent_path(), ignored);
    // O_APPEND together with the exclusive lock keeps each line whole while another process
    // appends or rewrites.
    const LockedFile queue(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC);
    const std::string line = Escape(location.Describe()) + '\t' + record.sha256 + '\t' +
                             std::to_string(record.firstSeen) + '\t' +
                             Escape(record.path.string()) + '\n';
    if (queue.Fd() < 0 || !WriteAll(queue.Fd(), line)) {
        // errno is taken from the failed open or write before logging runs.
        const std::string why = std::strerror(errno);
        if (error != nullptr) {
            *error = file.string() + ": " + why;
        }
        Log(diag::Level::Error,
            "cannot queue " + record.path.string() + " in " + file.string() + ": " + why);
        return false;
    }
    Log(diag::Level::Info, record.path.string() + " waits in " + file.string());
    return true;
}

// Returns how many queued records for this catalogue were indexed and given their saved hash.
// Lines for other catalogues stay untouched, and a file that cannot be opened or read adds none.
int AddPendingRecords(Catalogue& catalogue)
{
    const fs::path file = PendingRecordsFile();
    struct stat info
    {
    };
    // A missing queue and an empty one both give 0.
    if (::stat(file.c_str(), &info) != 0 || info.st_size == 0) {
        return 0; // the usual case, decided without taking the lock
    }
    const LockedFile queue(file, O_RDWR | O_CLOEXEC);
    if (queue.Fd() < 0) {
        return 0;
    }
    std::string content;
    char buffer[4096];
    // Reads to the end of the file and retries interrupted reads; any other read error abandons
    // the pass with the file unchanged.
    for (ssize_t n; (n = ::read(queue.Fd(), buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    // A line belongs to this catalogue when its stored description equals this Describe() text.
    const std::string mine = catalogue.Location().Describe();
    std::string kept;
    int added = 0;
    for (const Entry& e : Parse(content)) {
        if (e.catalogue != mine) {
            kept += e.line;
            continue;
        }
        const PendingRecord& r = e.record;
        // A file that no longer scans as a record is dropped from the queue rather than kept.
        if (!ScanRecordFile(r.path).summary) {
            Log(diag::Level::Warning,
                r.path.string() + " left the queue: gone, or no longer a record file");
            continue;
        }
        // Indexed as written by the program, then given the hash it was written with.
        if (catalogue.IndexFile(r.path, Catalogue::Origin::Saved) &&
            catalogue.KeepFirstHash(r.path, r.sha256, r.firstSeen)) {
            ++added;
        } else {
            kept += e.line;
        }
    }
    // The file is rewritten only when some line left it: added, dropped, or skipped by Parse and
    // so neither kept nor added.
    if (kept.size() != content.size()) {
        // Rewritten in place, never replaced: a writer waiting for the lock
        // holds this very file open.
        if (::ftruncate(queue.Fd(), 0) != 0 || ::lseek(queue.Fd(), 0, SEEK_SET) != 0 ||
            !WriteAll(queue.Fd(), kept)) {
            Log(diag::Level::Error,
                "cannot rewrite " + file.string() + ": " + std::strerror(errno));
        }
    }
    return added;
}
