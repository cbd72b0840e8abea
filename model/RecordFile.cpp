#include "model/RecordFile.h"

#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kTestRecOffset = 8 + 75;

std::uint16_t TestRecOf(const RawRecord& image)
{
    return LoadLE16(image.data() + kTestRecOffset);
}

void SetTestRec(RawRecord& image, std::uint16_t value)
{
    StoreLE16(image.data() + kTestRecOffset, value);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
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

// Owns an open descriptor and the temporary file behind it until committed.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::filesystem::path& target)
    {
        std::random_device seed;
        std::mt19937 gen(seed());
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_path = target;
            m_path += ".tmp" + std::to_string(gen() % 1000000);
            // O_EXCL: never follow or reuse something already there. Mode 0666
            // lets the umask decide, as for any file the user creates.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                break;
            }
        }
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_committed && !m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const std::uint8_t* data, std::size_t size) { return WriteAll(m_fd, data, size); }

    bool CommitAs(const std::filesystem::path& target)
    {
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!synced || !closed || ::rename(m_path.c_str(), target.c_str()) != 0) {
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace

bool WriteRecordFile(int model, RawRecord& image, const std::filesystem::path& path)
{
    if (path.empty() || image.size() < kRecordHeaderSize) {
        return false;
    }
    TemporaryFile file(path);
    if (!file.IsOpen()) {
        return false;
    }
    StoreLE32(image.data(), RecordMagic(model));
    const auto maxRec = static_cast<std::uint16_t>(MaxTestRec(model));
    if (TestRecOf(image) > maxRec) {
        SetTestRec(image, maxRec);
    }
    const std::size_t length = kRecordHeaderSize + TestRecOf(image) * BytesPerSample(model);
    if (image.size() < length) {
        return false;
    }
    return file.Write(image.data(), length) && file.CommitAs(path);
}

RecordReadResult ReadRecordFileChecked(RawRecord& image, const std::filesystem::path& path)
{
    RecordReadResult result;
    image.clear();
    if (path.empty()) {
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    std::uint8_t magicBytes[4] = {};
    const std::size_t got = std::fread(magicBytes, 1, 4, f);
    const int model = got == 4 ? ModelFromMagic(LoadLE32(magicBytes)) : DeviceNone;
    if (model == DeviceNone) {
        std::fclose(f);
        result.error = got == 4 ? RecordReadError::UnknownMagic : RecordReadError::TooShort;
        return result;
    }
    image.resize(MaxRecordFileLength(model));
    std::copy(magicBytes, magicBytes + 4, image.begin());
    const std::size_t rest = std::fread(image.data() + 4, 1, image.size() - 4, f);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    image.resize(4 + rest);
    if (readError) {
        image.clear();
        result.error = RecordReadError::CannotOpen;
        return result;
    }
    if (image.size() < kRecordHeaderSize) {
        image.clear();
        result.error = RecordReadError::TooShort;
        return result;
    }

    result.model = model;
    result.announcedRecords = TestRecOf(image);
    const std::size_t present = (image.size() - kRecordHeaderSize) / BytesPerSample(model);
    const std::size_t usable = std::min<std::size_t>(
        {result.announcedRecords, static_cast<std::size_t>(MaxTestRec(model)), present});
    result.truncated = usable < std::min<std::size_t>(result.announcedRecords, MaxTestRec(model));
    SetTestRec(image, static_cast<std::uint16_t>(usable));
    image.resize(kRecordHeaderSize + usable * BytesPerSample(model));
    return result;
}

int ReadRecordFile(RawRecord& image, const std::filesystem::path& path)
{
    return ReadRecordFileChecked(image, path).model;
}
