/*
 * Copies a zip workbook one member at a time with minizip, streaming each member through a 64 KiB
 * buffer into a new archive. Members under xl/worksheets/ ending in .xml go through
 * NumberTextFilter, which rewrites the text between <v> and </v> as the shortest text that parses
 * back to the same double. Every other member is copied unchanged. NumberTextFilter carries
 * unconsumed input in m_pending from one Feed call to the next, so Finish must follow the last
 * Feed to get the tail it held back. On every early return the deleters close the reader and the
 * writer.
 */
#include "browser/WorkbookNumbers.h"

#include "diag/Log.h"

#include <charconv>
#include <memory>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <vector>

namespace {

constexpr std::string_view kOpen = "<v>";
constexpr std::string_view kClose = "</v>";

// The shortest round-trip text of a number; anything that is not exactly one
// number stays as it was.
std::string Shortest(std::string_view text)
{
    // from_chars must consume the whole text, so text with a leading space, a trailing character
    // or no digits at all comes back unchanged. For example "1.50" becomes "1.5", and "abc" or ""
    // stays as it is.
    double value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        return std::string(text);
    }
    // Without a precision, to_chars writes the shortest form that reads back exactly, and 32 bytes
    // hold any double written that way.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc()) {
        return std::string(text);
    }
    return std::string(buffer, written.ptr);
}

// Deleters that let unique_ptr close the archives on every return path; the writer is closed with
// no global comment.
struct UnzipCloser
{
    void operator()(void* archive) const { unzClose(archive); }
};
struct ZipCloser
{
    void operator()(void* archive) const { zipClose(archive, nullptr); }
};

void LogFailure(std::string_view what, const std::filesystem::path& file)
{
    if (diag::Enabled()) {
        diag::Write(diag::Level::Warning, "browser",
                    "workbook: " + std::string(what) + " " + file.string());
    }
}

bool IsWorksheet(std::string_view name)
{
    return name.starts_with("xl/worksheets/") && name.ends_with(".xml");
}

// Feed can return nothing when all of its piece is held back, and an empty piece is not passed to
// the writer.
bool WriteAll(zipFile zip, const std::string& bytes)
{
    return bytes.empty() ||
           zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
}

// Copies the member the reader stands on into a new member of the writer.
bool CopyMember(unzFile from, zipFile to)
{
    unz_file_info64 info{};
    char name[512];
    if (unzGetCurrentFileInfo64(from, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // The new member keeps the source member's DOS time and file attributes.
    zip_fileinfo stamp{};
    stamp.dosDate = info.dosDate;
    stamp.internal_fa = info.internal_fa;
    stamp.external_fa = info.external_fa;
    if (unzOpenCurrentFile(from) != UNZ_OK) {
        return false;
    }
    // The member is compressed again at the fastest level instead of being copied raw, because a
    // filtered worksheet's bytes differ from the stored ones.
    bool ok = zipOpenNewFileInZip64(to, name, &stamp, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_SPEED, 0) == ZIP_OK;
    const bool filter = IsWorksheet(name);
    NumberTextFilter numbers;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const int read =
            unzReadCurrentFile(from, buffer.data(), static_cast<unsigned>(buffer.size()));
        // A negative count is a read error. Zero is the end of the member.
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0) {
            break;
        }
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(read));
        ok = WriteAll(to, filter ? numbers.Feed(piece) : std::string(piece));
    }
    // Finish flushes what Feed held back. For a member that is not filtered, the filter was never
    // fed, so this writes nothing.
    ok = ok && WriteAll(to, numbers.Finish());
    // The close is evaluated before `ok`, so the writer's member is closed even after a failed
    // copy.
    ok = zipCloseFileInZip(to) == ZIP_OK && ok;
    // The close checks the member's CRC once it was read to the end.
    return unzCloseCurrentFile(from) == UNZ_OK && ok;
}

} // namespace

// Example: the pieces "<v>1.50</" and "v>". The first Feed finds no "</v>", outputs nothing and
// keeps everything. The second finds the value, outputs "<v>1.5", and then holds back the last two
// bytes "v>", which Finish returns.
std::string NumberTextFilter::Feed(std::string_view piece)
{
    m_pending.append(piece);
    std::string out;
    std::size_t done = 0;
    for (;;) {
        const std::size_t open = m_pending.find(kOpen, done);
        if (open == std::string::npos) {
            // Hold back a tail that could be the start of "<v>".
            const std::size_t keep = std::min(m_pending.size() - done, kOpen.size() - 1);
            out.append(m_pending, done, m_pending.size() - done - keep);
            done = m_pending.size() - keep;
            break;
        }
        const std::size_t valueStart = open + kOpen.size();
        const std::size_t close = m_pending.find(kClose, valueStart);
        if (close == std::string::npos) {
            out.append(m_pending, done, open - done);
            done = open;
            break;
        }
        out.append(m_pending, done, valueStart - done);
        out += Shortest(std::string_view(m_pending).substr(valueStart, close - valueStart));
        // `done` stops at "</v>", so the closing tag is passed on by the next search or the tail,
        // and the next "<v>" is searched for after this value.
        done = close;
    }
    m_pending.erase(0, done);
    return out;
}

std::string NumberTextFilter::Finish()
{
    std::string rest;
    // The swap leaves m_pending empty, so the filter can start again.
    rest.swap(m_pending);
    return rest;
}

bool CopyWorkbookWithShortestNumbers(const std::filesystem::path& from,
                                     const std::filesystem::path& to)
{
    std::unique_ptr<void, UnzipCloser> reader(unzOpen64(from.c_str()));
    if (!reader) {
        LogFailure("cannot read back", from);
        return false;
    }
    std::unique_ptr<void, ZipCloser> writer(zipOpen64(to.c_str(), APPEND_STATUS_CREATE));
    if (!writer) {
        LogFailure("cannot write", to);
        return false;
    }
    int step = unzGoToFirstFile(reader.get());
    while (step == UNZ_OK) {
        if (!CopyMember(reader.get(), writer.get())) {
            LogFailure("copying a member failed for", to);
            return false;
        }
        step = unzGoToNextFile(reader.get());
    }
    // The loop also ends on an error from unzGoToNextFile, which shows up here as a status other
    // than end-of-list.
    if (step != UNZ_END_OF_LIST_OF_FILE) {
        LogFailure("listing failed for", from);
        return false;
    }
    // release() hands the writer over so the deleter does not close it twice. The explicit
    // zipClose is the only close whose result is checked, and it finishes the archive.
    return zipClose(writer.release(), nullptr) == ZIP_OK;
}
