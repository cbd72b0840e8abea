/*
 * Tests the collect planner and its file helpers. PlanCollect turns facts about the instrument's
 * run and the user's wishes into an ordered list of steps. ExpandNaming and CheckNaming turn a
 * naming template into a relative path or a refusal text. UnusedRecordPath and SavedCopyMatches
 * pick a free record file name and compare a written file with the bytes received. The file tests
 * share a per-process temporary folder that SetUp makes and TearDown removes.
 */
#include "device/CollectPlan.h"

#include "device/DeviceController.h"
#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(CollectPlan, StepsFollowWhatTheInstrumentHoldsAndWhatWasAskedFor)
{
    using S = CollectStep;
    struct Case
    {
        CollectFacts facts;
        CollectWishes wishes;
        std::vector<CollectStep> steps;
    };
    // With no run, or a run already saved, there are no steps even when a clock setting and a
    // restart are wished. An unsaved run is always downloaded, verified and catalogued first.
    const Case cases[] = {
        {{false, false}, {true, true}, {}},
        {{true, true}, {true, true}, {}},
        {{true, false}, {false, false}, {S::Download, S::Verify, S::Catalogue}},
        {{true, false}, {false, true}, {S::Download, S::Verify, S::Catalogue, S::Restart}},
        // The clock before the run: an instrument refuses a new clock while it records.
        {{true, false},
         {true, true},
         {S::Download, S::Verify, S::Catalogue, S::SetTime, S::Restart}},
    };
    for (const Case& c : cases) {
        // The streamed flags label a failing case by its four booleans.
        EXPECT_EQ(PlanCollect(c.facts, c.wishes), c.steps)
            << c.facts.hasRun << c.facts.runSaved << c.wishes.setTime << c.wishes.restart;
    }
}

TEST(CollectPlan, NamingTemplates)
{
    // English is fixed because the expected refusal texts are in English.
    SetEdition(Edition::English);
    NamingFacts facts;
    facts.model = DeviceLQ4720;
    // The serial's slash and space come out as underscores in the names below. Only five bytes are
    // copied, with no terminator.
    std::memcpy(facts.run.SerialNo, "A/7 x", 5);
    SetTestName(facts.run, u"冷库/1");
    facts.run.StartTime = static_cast<std::uint32_t>(LocalToUtc({2026, 12, 15, 14, 3, 7}));
    facts.downloadUtc = LocalToUtc({2026, 12, 16, 8, 30, 0});
    NamingFacts unknown = facts;
    unknown.model = DeviceNone;
    // With DeviceNone and no start time, the expansion falls back to "LQ" and the download time.
    unknown.run.StartTime = 0;

    struct Case
    {
        std::string naming;
        const NamingFacts* facts;
        std::string made; // the name, or the start of the refusal
    };
    // "made" is compared only as a prefix, so a refusal needs only its start. The default template
    // gives model, serial and start time as yyyyMMdd-HHmm, for example
    // "LQ4720_A_7_x_20261215-1403".
    const Case cases[] = {
        {std::string(kDefaultNaming), &facts, "LQ4720_A_7_x_20261215-1403"},
        {"{serial}/{start:%Y-%m}/{name}", &facts, "A_7_x/2026-12/冷库_1"},
        {"{model}-{download:%d%H%M}", &facts, "LQ4720-160830"},
        // No model and no start: "LQ" and the download time.
        {"{model}_{start}", &unknown, "LQ_20261216-0830"},
        {"{serial}_{colour}", &facts, "the naming template has no placeholder {colour}"},
        {"{model", &facts, "the naming template has a \"{\" without its \"}\""},
        {"{model:%Y}", &facts, "the naming template has no placeholder {model:%Y}"},
        {"../{model}", &facts, "the name ../LQ4720 would leave the data folder"},
        {"a/../../{model}", &facts, "the name a/../../LQ4720 would leave"},
        {"/tmp/{model}", &facts, "the name /tmp/LQ4720 would leave the data folder"},
        {"{name:}", &facts, "the naming template has no placeholder"},
        {"", &facts, "the naming template makes an empty name"},
        {"{model}/", &facts, "the naming template makes an empty name"},
    };
    for (const Case& c : cases) {
        const auto result = ExpandNaming(c.naming, *c.facts);
        const std::string made = std::holds_alternative<fs::path>(result)
                                     ? std::get<fs::path>(result).string()
                                     : std::get<std::string>(result);
        EXPECT_EQ(made.substr(0, c.made.size()), c.made) << c.naming;
        // CheckNaming must return an empty text exactly when ExpandNaming gives a path, so the two
        // agree on every template.
        EXPECT_EQ(CheckNaming(c.naming).empty(), std::holds_alternative<fs::path>(result))
            << c.naming;
    }
}

class CollectFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test runs going at the same time out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("quorvel-collect-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(CollectFiles, AnExistingNameGetsTheNextSuffix)
{
    // A free name is used as it is. Taken names step through -2, -3 and so on, and a dangling link
    // counts as taken, so the answer here is run-4.
    EXPECT_EQ(UnusedRecordPath(m_dir, "run"), m_dir / "run.LQRec");
    std::ofstream(m_dir / "run.LQRec") << "x";
    std::ofstream(m_dir / "run-2.LQRec") << "x";
    fs::create_symlink("nowhere", m_dir / "run-3.LQRec"); // a dangling link counts as taken
    EXPECT_EQ(UnusedRecordPath(m_dir, "run"), m_dir / "run-4.LQRec");
}

// A copy is good only when the disk gives back every byte the download wrote.
TEST_F(CollectFiles, ASavedCopyIsComparedWithWhatWasReceived)
{
    // A full-capacity zeroed image with a header for 50 samples and those samples right after the
    // header.
    RawRecord image(kRawRecordCapacity, 0);
    RecordHeader header = HeaderOf(image);
    header.Param.TestRec = 50;
    StoreHeader(image, header);
    const std::vector<std::uint8_t> samples = MakeSampleRun(DeviceLQ310, 50);
    std::copy(samples.begin(), samples.end(), image.begin() + kRecordHeaderSize);
    const fs::path file = m_dir / "run.LQRec";
    ASSERT_TRUE(WriteRecordFile(DeviceLQ310, image, file));
    EXPECT_TRUE(SavedCopyMatches(image, file));

    RawRecord changed = image;
    // First the received bytes differ by one bit, then the file does, then the file is cut short,
    // then it is gone, and each case must fail.
    changed[kRecordHeaderSize + 10] ^= 1;
    EXPECT_FALSE(SavedCopyMatches(changed, file));
    {
        // The scoped stream edits the file in place and flushes it when it closes at the brace,
        // before the next comparison.
        std::fstream cut(file, std::ios::in | std::ios::out | std::ios::binary);
        const auto at = static_cast<std::streamoff>(kRecordHeaderSize + 3);
        cut.seekg(at);
        const char was = static_cast<char>(cut.get());
        cut.seekp(at);
        cut.put(static_cast<char>(was ^ 1));
    }
    EXPECT_FALSE(SavedCopyMatches(image, file));
    fs::resize_file(file, kRecordHeaderSize + 30);
    EXPECT_FALSE(SavedCopyMatches(image, file));
    fs::remove(file);
    EXPECT_FALSE(SavedCopyMatches(image, file));
}

} // namespace
