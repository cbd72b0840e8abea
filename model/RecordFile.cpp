/*
 * Reads and writes record files. A file is a 96-byte header, with the model's magic number in its
 * first four bytes and the parameter block from byte 8, followed by TestRec samples of the model's
 * fixed size. Writing stamps the magic, clamps TestRec and hands the bytes to AtomicFile. Reading
 * goes through RegularFileReader, which refuses anything but a regular file. It then detects the
 * model from the magic and trims TestRec and the image so they agree with the bytes actually
 * present.
 */
#include "model/RecordFile.h"

#include "model/AtomicFile.h"
#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/TestRecord.h"
#include "model/Texts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// TestRec sits at offset 75 of the parameter block, and the block starts at byte 8 of the image,
// so TestRec is at byte 83.
constexpr std::size_t kTestRecOffset = 8 + 75;

std::uint16_t TestRecOf(const RawRecord& image)
{
    return LoadLE16(image.data() + kTestRecOffset);
}

void SetTestRec(RawRecord& image, std::uint16_t value)
{
    StoreLE16(image.data() + kTestRecOffset, value);
}

} // namespace

WriteResult WriteRecordFile(int model, RawRecord& image, const std::filesystem::path& path)
{
    if (path.empty()) {
        return {WriteError::NoFolder, 0};
    }
    // An image this short has no TestRec to read, so it is refused before any file is created.
    if (image.size() < kRecordHeaderSize) {
        return {WriteError::WriteFailed, 0};
    }
    AtomicFile file(path);
    if (!file.IsOpen()) {
        return file.Result();
    }
    // The image is changed only after the file has opened, so an open failure leaves the caller's
    // image as it was.
    StoreLE32(image.data(), RecordMagic(model));
    const auto maxRec = static_cast<std::uint16_t>(MaxTestRec(model));
    // The clamp changes the caller's image, not only the file.
    if (TestRecOf(image) > maxRec) {
        SetTestRec(image, maxRec);
    }
    // Worked example: with TestRec 100 and 8-byte samples, the length is 96 + 800 = 896 bytes. Any
    // bytes in the image past that length are not written.
    const std::size_t length = kRecordHeaderSize + TestRecOf(image) * BytesPerSample(model);
    // An image holding fewer samples than TestRec announces is refused rather than written short.
    if (image.size() < length) {
        return {WriteError::WriteFailed, 0};
    }
    // Commit runs only after a full write. On either failure the reason comes from AtomicFile.
    if (!file.Write(image.data(), length) || !file.Commit()) {
        return file.Result();
    }
    return {};
}

namespace {

// An open descriptor of a regular file, closed on destruction.
class RegularFileReader
{
public:
    explicit RegularFileReader(const std::filesystem::path& path)
    {
        // O_NONBLOCK: opening a FIFO must not wait for a writer. The type is
        // checked on the open descriptor, so a swap after the check cannot
        // slip a FIFO in.
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            // EISDIR is kept apart so that a folder gets its own reason even when the open itself
            // fails.
            m_error = errno == EISDIR ? RecordReadError::IsDirectory : RecordReadError::CannotOpen;
            return;
        }
        struct stat st
        {
        };
        // A failed fstat counts as cannot-open. Anything that is not a folder, a FIFO or a regular
        // file, such as a device or a socket, is IsDevice. In every case the descriptor stays open
        // until the destructor closes it.
        if (::fstat(m_fd, &st) != 0) {
            m_error = RecordReadError::CannotOpen;
        } else if (S_ISDIR(st.st_mode)) {
            m_error = RecordReadError::IsDirectory;
        } else if (S_ISFIFO(st.st_mode)) {
            m_error = RecordReadError::IsFifo;
        } else if (!S_ISREG(st.st_mode)) {
            m_error = RecordReadError::IsDevice;
        }
    }
    ~RegularFileReader()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    RecordReadError Error() const { return m_error; }

    // Reads up to `size` bytes; the count read, or -1 on a read error.
    long long Read(std::uint8_t* data, std::size_t size)
    {
        // Loops until size bytes are read or end of file is reached, retrying on EINTR. A count
        // below size therefore means the file ended.
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(m_fd, data + done, size - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return -1;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(done);
    }

private:
    int m_fd = -1;
    RecordReadError m_error = RecordReadError::None;
};

} // namespace

RecordReadResult ReadRecordFileChecked(RawRecord& image, const std::filesystem::path& path)
{
    RecordReadResult result;
    // The image is cleared first, and every failure below returns it empty.
    image.clear();
    if (path.empty()) {
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    RegularFileReader file(path);
    if (file.Error() != RecordReadError::None) {
        result.error = file.Error();
        return result;
    }
    std::uint8_t magicBytes[4] = {};
    const long long got = file.Read(magicBytes, 4);
    if (got < 0) {
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    // Fewer than four bytes cannot hold a magic number, so that case is TooShort rather than
    // UnknownMagic.
    const int model = got == 4 ? ModelFromMagic(LoadLE32(magicBytes)) : DeviceNone;
    if (model == DeviceNone) {
        result.error = got == 4 ? RecordReadError::UnknownMagic : RecordReadError::TooShort;
        return result;
    }
    // At most the model's maximum file length is read; anything past it is ignored.
    image.resize(MaxRecordFileLength(model));
    std::copy(magicBytes, magicBytes + 4, image.begin());
    const long long rest = file.Read(image.data() + 4, image.size() - 4);
    if (rest < 0) {
        image.clear();
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    // The image is shrunk to the bytes actually read.
    image.resize(4 + static_cast<std::size_t>(rest));
    if (image.size() < kRecordHeaderSize) {
        image.clear();
        result.error = RecordReadError::TooShort;
        return result;
    }

    result.model = model;
    result.announcedRecords = TestRecOf(image);
    // Worked example: 1000 bytes with 8-byte samples hold (1000 - 96) / 8 = 113 whole samples, and
    // a trailing partial sample is dropped. If the header announces 200 and the model allows 150,
    // usable is 113.
    const std::size_t present = (image.size() - kRecordHeaderSize) / BytesPerSample(model);
    const std::size_t usable = std::min<std::size_t>(
        {result.announcedRecords, static_cast<std::size_t>(MaxTestRec(model)), present});
    // The comparison is against the announcement after clamping, so a TestRec above the model
    // maximum does not set truncated by itself. In the example above, 113 < 150 sets it.
    result.truncated = usable < std::min<std::size_t>(result.announcedRecords, MaxTestRec(model));
    // TestRec and the image length are rewritten together so they always agree.
    SetTestRec(image, static_cast<std::uint16_t>(usable));
    image.resize(kRecordHeaderSize + usable * BytesPerSample(model));
    return result;
}

int ReadRecordFile(RawRecord& image, const std::filesystem::path& path)
{
    return ReadRecordFileChecked(image, path).model;
}

// None and CannotOpen share the cannot-open phrase, as does any value the switch does not list.
std::string_view RecordReadReason(RecordReadError error)
{
    switch (error) {
    case RecordReadError::TooShort:
        return Text(TextId::CliReasonTooShort);
    case RecordReadError::UnknownMagic:
        return Text(TextId::CliReasonUnknownMagic);
    case RecordReadError::IsDirectory:
        return Text(TextId::FileReasonIsDirectory);
    case RecordReadError::IsFifo:
        return Text(TextId::FileReasonIsFifo);
    case RecordReadError::IsDevice:
        return Text(TextId::FileReasonIsDevice);
    case RecordReadError::None:
    case RecordReadError::CannotOpen:
        break;
    }
    return Text(TextId::CliReasonCannotOpen);
}
