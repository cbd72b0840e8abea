/*
 * Reads record files for the catalogue and never writes to them. It stats a path, picks candidate
 * records by extension or leading magic, hashes a file or bytes in memory, and summarises a
 * decoded record together with its run statistics. ScanRecordFile ties these together: it takes
 * the stamp before and after reading and reads again when the two differ, so the hash, stamp,
 * summary and kept bytes belong to one state of the file.
 */
#include "catalogue/RecordScan.h"

#include "analysis/RunStats.h"
#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/TestRecord.h"

#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Converts through QString, from UTF-16 to UTF-8.
std::string Utf8Of(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// The serial ends at the first zero byte, or at the end of the field when it has none.
std::string SerialOf(const TestParam& param)
{
    std::string serial;
    for (const std::uint8_t c : param.SerialNo) {
        if (c == 0) {
            break;
        }
        serial.push_back(static_cast<char>(c));
    }
    // Bytes beyond ASCII are not a serial number's; keep the text valid UTF-8.
    return QString::fromLatin1(serial.data(), static_cast<qsizetype>(serial.size())).toStdString();
}

} // namespace

std::optional<FileStamp> StampOf(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    // stat follows symbolic links. Directories, FIFOs and devices give no stamp, and so do missing
    // names.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // Nanoseconds in one number: for example tv_sec 2 and tv_nsec 500 give 2000000500.
    return FileStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                         st.st_mtim.tv_nsec};
}

bool IsRecordCandidate(const std::filesystem::path& path)
{
    // Lower-cased so that ".LQREC" and ".LqRec" both match; such names are accepted without being
    // opened.
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".lqrec") {
        return true;
    }
    const std::optional<FileStamp> stamp = StampOf(path);
    // A file smaller than a header, or larger than a full raw record plus its header, cannot be a
    // record.
    if (!stamp || stamp->size < static_cast<std::int64_t>(kRecordHeaderSize) ||
        stamp->size > static_cast<std::int64_t>(kRawRecordCapacity + kRecordHeaderSize)) {
        return false;
    }
    // O_NONBLOCK keeps the open from waiting if the name became a FIFO after the stat; O_NOCTTY
    // keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    std::uint8_t magic[4] = {};
    // A file shorter than four bytes is not a candidate. Otherwise the first four bytes are read
    // as a little-endian word and looked up as a model magic.
    const bool whole = ::read(fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic);
    ::close(fd);
    return whole && ModelFromMagic(LoadLE32(magic)) != DeviceNone;
}

std::string Sha256OfFile(const std::filesystem::path& path)
{
    if (!StampOf(path)) {
        return {}; // a FIFO would block the read below
    }
    // Opened by its bytes: Qt's own file names cannot spell a name that is
    // not UTF-8.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> chunk(64 * 1024);
    // The last read is usually short, and gcount holds what it got. End of file sets failbit and
    // ends the loop; only bad() marks a real read error.
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(file.gcount())));
    }
    if (file.bad()) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

std::string Sha256OfBytes(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::optional<QByteArray> ReadRecordBytes(const std::filesystem::path& path)
{
    const std::optional<FileStamp> stamp = StampOf(path);
    // The size is checked before reading so a huge file is never loaded. It is checked again
    // during the read because the file may grow meanwhile.
    if (!stamp || stamp->size > kMaxKeptRecordBytes) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    QByteArray bytes;
    std::vector<char> chunk(64 * 1024);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        bytes.append(chunk.data(), static_cast<qsizetype>(file.gcount()));
        if (bytes.size() > kMaxKeptRecordBytes) {
            return std::nullopt; // grew while we read it
        }
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

RecordSummary SummarizeRecord(const RawRecord& image, int model, bool truncated)
{
    const TestRecord record = DecodeRecord(image, model);
    const TestParam& param = record.Header.Param;
    RecordSummary s;
    s.model = std::string(ModelPrefix(model));
    s.serial = SerialOf(param);
    s.testName = Utf8Of(TestNameOf(param));
    s.address = param.Address;
    s.samples = record.SampleCount();
    // A record with no samples takes its start from the parameters, and its end equals its start.
    s.runStart = s.samples > 0 ? SampleTime(param, 0) : static_cast<std::int64_t>(param.StartTime);
    s.runEnd = s.samples > 0 ? SampleTime(param, s.samples - 1) : s.runStart;
    s.intervalSeconds = IntervalSeconds(param);
    s.downloadTime = record.Header.DownloadTime;
    s.truncated = truncated;
    // The statistics cover every sample, from 0 up to SampleCount.
    const RunStats stats = ComputeRunStats(record, {0, record.SampleCount()});
    for (const ChannelStats& c : stats.channels) {
        ChannelSummary out;
        out.channel = c.channel;
        out.unit = c.unit;
        out.min = c.min;
        out.max = c.max;
        out.mean = c.mean;
        out.mkt = c.mkt;
        for (const LimitStats& limit : c.limits) {
            (limit.kind == LimitKind::Low ? out.lowLimit : out.highLimit) = limit.value;
            s.excursions += limit.events;
        }
        s.channels.push_back(std::move(out));
    }
    return s;
}

ScannedRecord ScanRecordFile(const std::filesystem::path& path, bool keepBytes)
{
    ScannedRecord out;
    // Three attempts in all. The first two read again on a change; the third keeps what it got
    // even if the file changed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<FileStamp> before = StampOf(path);
        RawRecord image;
        const RecordReadResult read = ReadRecordFileChecked(image, path);
        // A file that does not decode as a record returns at once, without a retry.
        if (read.model == DeviceNone) {
            out.error = read.error;
            return out;
        }
        // One read serves hash and bytes, so the bytes kept are the ones hashed.
        std::optional<QByteArray> bytes = keepBytes ? ReadRecordBytes(path) : std::nullopt;
        const std::string hash = bytes ? Sha256OfBytes(*bytes) : Sha256OfFile(path);
        const std::optional<FileStamp> after = StampOf(path);
        if (hash.empty() || !after) {
            out.error = RecordReadError::CannotOpen;
            return out;
        }
        // A file that gained a stamp between the two stats also counts as changed.
        if (before != after && attempt < 2) {
            continue; // written to while we read it
        }
        out.stamp = *after;
        out.summary = SummarizeRecord(image, read.model, read.truncated);
        out.summary->sha256 = hash;
        // The size is taken from the stamp after the read, the one stored with the hash.
        out.summary->size = after->size;
        out.bytes = bytes ? std::move(*bytes) : QByteArray();
        out.error = RecordReadError::None;
        break;
    }
    return out;
}
