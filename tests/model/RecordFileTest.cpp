/*
 * Round-trips record images through WriteRecordFile and ReadRecordFile, and checks how
 * ReadRecordFileChecked clamps, truncates or refuses what it finds. The fixture's Image builds a
 * header with a sample count and a filled sample area. WriteBytes puts raw bytes on disk without
 * the writer, so the reader can be fed files the writer would never produce. Each read compares
 * the model returned, the bytes read back and the count stored in the header.
 */
#include "model/RecordFile.h"

#include "model/ByteOrder.h"
#include "model/DeviceModel.h"
#include "model/TestRecord.h"
#include "tests/common/TestFolder.h"
#include "tests/common/Unprivileged.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class RecordFileTest : public TestFolderFixture
{
protected:
    RecordFileTest() : TestFolderFixture("quorvel-record-") {}

    fs::path Path(const char* name) const { return m_dir / name; }

    static RawRecord Image(std::uint16_t testRec, std::size_t sampleBytes)
    {
        RawRecord raw(kRecordHeaderSize + sampleBytes);
        for (std::size_t i = kRecordHeaderSize; i < raw.size(); ++i) {
            // i * 7 truncated to a byte gives a varying pattern, so a lost or shifted byte changes
            // the image compared after the round trip.
            raw[i] = static_cast<std::uint8_t>(i * 7);
        }
        // A nonzero header word, so the round trip checks header bytes beyond the magic and the
        // count.
        StoreLE32(raw.data() + 4, 1700000000);
        StoreLE16(raw.data() + 8 + 75, testRec);
        return raw;
    }

    static void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<std::uint8_t> ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(RecordFileTest, EveryModelRoundTripsWithItsMagicAndSamples)
{
    for (int model = 0; model <= kLastModel; ++model) {
        const std::size_t b = BytesPerSample(model);
        RawRecord image = Image(5, 5 * b);
        const fs::path path = Path("run.LQRec");
        // Image leaves the magic zero, so the equality check below expects the writer to stamp the
        // model's magic into the image it is given.
        ASSERT_TRUE(WriteRecordFile(model, image, path)) << model;
        EXPECT_EQ(fs::file_size(path), kRecordHeaderSize + 5 * b);

        RawRecord back;
        // A model-0 file reads back as model 1.
        const int expected = model == 0 ? 1 : model;
        EXPECT_EQ(ReadRecordFile(back, path), expected) << model;
        EXPECT_EQ(back, image) << model;
    }
    const auto firstBytes = ReadBytes(Path("run.LQRec"));
    RawRecord model1 = Image(0, 0);
    ASSERT_TRUE(WriteRecordFile(1, model1, Path("m1.LQRec")));
    const auto m1 = ReadBytes(Path("m1.LQRec"));
    EXPECT_EQ((std::vector<std::uint8_t>(m1.begin(), m1.begin() + 4)),
              (std::vector<std::uint8_t>{0x24, 0x23, 0x22, 0x20}));
    // run.LQRec was last written for kLastModel: a 96-byte header and five 5-byte samples.
    EXPECT_EQ(firstBytes.size(), 96u + 5 * 5);
}

TEST_F(RecordFileTest, WriterLowersTestRecToTheModelMaximumInTheImageToo)
{
    RawRecord image = Image(30000, 30000 * 3);
    ASSERT_TRUE(WriteRecordFile(1, image, Path("big.LQRec")));
    // 30000 samples are cut to model 1's 21336 three-byte samples: 96 + 21336 * 3 = 64104 bytes.
    EXPECT_EQ(fs::file_size(Path("big.LQRec")), 64104u);
    EXPECT_EQ(LoadLE16(image.data() + 8 + 75), 21336);
    RawRecord back;
    ASSERT_EQ(ReadRecordFile(back, Path("big.LQRec")), 1);
    EXPECT_EQ(LoadLE16(back.data() + 8 + 75), 21336);
}

TEST_F(RecordFileTest, ReaderStopsAtTheModelsMaximumLength)
{
    // Written without the writer, the file announces 20000 nine-byte samples and runs to 200000
    // bytes.
    RawRecord image = Image(20000, 200000 - kRecordHeaderSize);
    StoreLE32(image.data(), RecordMagic(5));
    WriteBytes(Path("huge.LQRec"), image);
    RawRecord back;
    const RecordReadResult r = ReadRecordFileChecked(back, Path("huge.LQRec"));
    EXPECT_EQ(r.model, 5);
    // The reader stops at model 5's maximum: 96 + 14224 * 9 = 128112 bytes.
    EXPECT_EQ(back.size(), 128112u);
    EXPECT_EQ(LoadLE16(back.data() + 8 + 75), 14224);
    EXPECT_FALSE(r.truncated) << "above the maximum is clamped, not truncated";
}

TEST_F(RecordFileTest, TruncatedFileIsReadAsFarAsItGoes)
{
    // 53 bytes of five-byte model 4 samples hold 10 whole samples and 3 stray bytes.
    RawRecord image = Image(100, 10 * 5 + 3);
    StoreLE32(image.data(), RecordMagic(4));
    WriteBytes(Path("cut.LQRec"), image);
    RawRecord back;
    const RecordReadResult r = ReadRecordFileChecked(back, Path("cut.LQRec"));
    EXPECT_EQ(r.model, 4);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.announcedRecords, 100);
    // The stored count is lowered to the samples actually read, so DecodeRecord finds exactly 10.
    EXPECT_EQ(LoadLE16(back.data() + 8 + 75), 10);
    EXPECT_EQ(DecodeRecord(back, 4).SampleCount(), 10);
}

TEST_F(RecordFileTest, UnusableFilesAreRefusedWithTheirReason)
{
    std::vector<std::uint8_t> header(kRecordHeaderSize, 0);
    StoreLE32(header.data(), RecordMagic(2));
    std::vector<std::uint8_t> unknown(200, 0);
    StoreLE32(unknown.data(), 0x12345678);
    // 60 bytes carry a valid magic but end before the header does.
    const std::vector<std::uint8_t> shortHeader(header.begin(), header.begin() + 60);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        RecordReadError error;
    };
    for (const Case& c : {Case{"empty", {}, RecordReadError::TooShort},
                          Case{"three", {0x24, 0x23, 0x22}, RecordReadError::TooShort},
                          Case{"magic", unknown, RecordReadError::UnknownMagic},
                          Case{"header", shortHeader, RecordReadError::TooShort}}) {
        WriteBytes(Path(c.name), c.bytes);
        RawRecord back;
        const RecordReadResult r = ReadRecordFileChecked(back, Path(c.name));
        EXPECT_EQ(r.model, 0) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        // No refusal leaves partial bytes in the output image.
        EXPECT_TRUE(back.empty());
    }
    RawRecord back;
    EXPECT_EQ(ReadRecordFileChecked(back, Path("missing")).error, RecordReadError::CannotOpen);
    // ReadRecordFile returns 0 on any failure, here an empty path.
    EXPECT_EQ(ReadRecordFile(back, Path("")), 0);

    // A bare header with no samples is a valid, empty record.
    WriteBytes(Path("bare"), header);
    EXPECT_EQ(ReadRecordFile(back, Path("bare")), 2);
}

TEST_F(RecordFileTest, FailedWriteKeepsTheExistingFile)
{
    RawRecord good = Image(2, 6);
    ASSERT_TRUE(WriteRecordFile(1, good, Path("keep.LQRec")));
    const auto before = ReadBytes(Path("keep.LQRec"));

    // An image shorter than its header claims cannot be written whole.
    RawRecord lying = Image(50, 6);
    // The header claims 50 samples but only 6 bytes follow, so the writer refuses rather than save
    // a short file.
    EXPECT_FALSE(WriteRecordFile(1, lying, Path("keep.LQRec")));
    EXPECT_EQ(ReadBytes(Path("keep.LQRec")), before);

    EXPECT_FALSE(WriteRecordFile(1, good, m_dir / "no-such-dir" / "x.LQRec"));
    RawRecord empty;
    EXPECT_FALSE(WriteRecordFile(1, empty, Path("empty.LQRec")));
    EXPECT_FALSE(WriteRecordFile(1, good, fs::path()));

    fs::permissions(m_dir, fs::perms::owner_write, fs::perm_options::remove);
    std::string why;
    const auto written = RunUnprivileged(
        m_dir,
        [&] {
            return std::string(WriteRecordFile(1, good, Path("keep.LQRec")) ? "saved" : "refused");
        },
        &why);
    fs::permissions(m_dir, fs::perms::owner_write, fs::perm_options::add);
    // If the unprivileged run could not happen, value_or yields its reason, which then shows in
    // the failed comparison.
    EXPECT_EQ(written.value_or(why), "refused") << "a folder the user may not write";
    EXPECT_EQ(ReadBytes(Path("keep.LQRec")), before);
    // Nothing but the kept file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

} // namespace
