// params --json / --apply and collect, against simulated instruments.
#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/MakeBackend.h"
#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "tests/cli/CliRunner.h"
#include "tests/common/Unprivileged.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A template for the simulated LQ310s: every value differs from theirs.
constexpr const char* kColdRoom = R"({
  "format": "quorvel-parameters",
  "version": 1,
  "name": "Cold room",
  "model": "LQ310",
  "serial": "CR-01",
  "testName": "Cold room",
  "totalRecords": 500,
  "intervalUnit": "min",
  "interval": 2,
  "temperatureUnit": "C",
  "temperatureLow": 2,
  "temperatureHigh": 8,
  "startMode": "immediate"
}
)";

class FleetVerbsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-cli-fleet-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_env = {"QUORVEL_CATALOGUE=" + (m_dir / "catalogue.sqlite").string()};
        std::ofstream(m_dir / "cold.json") << kColdRoom;
        std::ofstream(m_dir / "control") << "latency 0\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    CliResult Run(const std::vector<std::string>& args) { return RunCli(args, m_env); }
    std::vector<std::string> Two() const
    {
        return {"--simulate", "LQ310,LQ310", "--simulate-control", (m_dir / "control").string()};
    }
    std::vector<fs::path> Records(const fs::path& folder) const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() == ".LQRec") {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_dir;
    std::vector<std::string> m_env;
};

// params --json prints what --apply takes back, for every model.
TEST_F(FleetVerbsTest, ParamsJsonIsATemplateThatAppliesBack)
{
    for (const char* product : {"LQ310", "LQ311", "LQ310B", "LQ313", "LQ4720", "LQ535", "LQ6000"}) {
        SCOPED_TRACE(product);
        const CliResult json = Run({"--simulate", product, "params", "--json"});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        EXPECT_TRUE(Has(json.out, std::string("\"model\": \"") + product + "\"")) << json.out;
        const fs::path file = m_dir / (std::string(product) + ".json");
        std::ofstream(file) << json.out;
        const CliResult apply =
            Run({"--simulate", product, "--yes", "params", "--apply", file.string()});
        EXPECT_EQ(apply.exitCode, 0) << apply.err;
        EXPECT_TRUE(
            Has(apply.out, std::string("Wrote the parameters of ") + product + " SIM0001\n"))
            << apply.out;
    }
    const CliResult unknown = Run({"--simulate", "LQ999", "params", "--json"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(Has(unknown.err, "model: \"unknown model\" is not a model of the family"))
        << unknown.err;
}

// What the dialog refuses is refused before anything is written, naming the
// field; the erase guard asks as the dialog's does.
TEST_F(FleetVerbsTest, ApplyRefusesWhatTheDialogRefuses)
{
    struct Case
    {
        std::string from;
        std::string to;
        std::string said;
    };
    const Case cases[] = {
        {"\"interval\": 2", "\"interval\": 61", "Interval: Enter an integer between 1 and 60."},
        {"\"temperatureLow\": 2", "\"temperatureLow\": 9",
         "Low temperature alarm: The low limit must be below the high limit."},
        {"\"serial\": \"CR-01\"", "\"serial\": \"CR-01-LONGER\"",
         "Serial number: Enter no more than 10 characters."},
        {"\"startMode\"", "\"colour\": 1, \"startMode\"", "colour: the LQ310 has no such field"},
        {"\"version\": 1,", "\"version\": 1", "not a parameter template: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = kColdRoom;
        text.replace(text.find(c.from), c.from.size(), c.to);
        const fs::path file = m_dir / "bad.json";
        std::ofstream(file, std::ios::trunc) << text;
        const CliResult r =
            Run({"--simulate", "LQ310", "--yes", "params", "--apply", file.string()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    std::ofstream(m_dir / "sound.json")
        << R"({"format": "quorvel-parameters", "model": "LQ535", "noiseHigh": 90})";
    const CliResult other =
        Run({"--simulate", "LQ310", "--yes", "params", "--apply", (m_dir / "sound.json").string()});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_TRUE(Has(other.err, "model: the template is for the LQ535, the instrument is an LQ310"))
        << other.err;

    const CliResult missing = Run({"--simulate", "LQ310", "params", "--apply", "no-such"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Has(missing.err, "no-such: cannot be read")) << missing.err;

    // The simulated instrument holds a run nobody saved.
    const CliResult guarded =
        Run({"--simulate", "LQ310", "params", "--apply", (m_dir / "cold.json").string()});
    EXPECT_EQ(guarded.exitCode, 1);
    EXPECT_TRUE(Has(guarded.err, "A new run erases them. Answer the question with --yes."))
        << guarded.err;
}

// --serial with {n:3} takes the next running number each time; the audit
// trail has every changed field, old and new.
TEST_F(FleetVerbsTest, ApplyNumbersSerialsAndIsAudited)
{
    const fs::path folder = m_dir / "templates";
    fs::create_directories(folder);
    fs::copy_file(m_dir / "cold.json", folder / "Cold room.json");
    for (const char* serial : {"CR001", "CR002"}) {
        const CliResult r = Run({"--simulate", "LQ310", "--yes", "params", "--apply", "Cold room",
                                 "--serial", "CR{n:3}", "--name", "Room {n}"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Has(r.out, std::string("  Serial Number: ") + serial + "\n")) << r.out;
    }
    const CliResult bad = Run(
        {"--simulate", "LQ310", "--yes", "params", "--apply", "Cold room", "--serial", "CR{m}"});
    EXPECT_EQ(bad.exitCode, 2);

    const CliResult audit = Run({"audit", "list", "--action", "set-parameters", "--json"});
    ASSERT_EQ(audit.exitCode, 0) << audit.err;
    EXPECT_EQ(Count(audit.out, "\n"), 2) << audit.out;
    EXPECT_TRUE(Has(audit.out, "\"CR002\"")) << audit.out;
    EXPECT_TRUE(Has(audit.out, "\"Room 2\"")) << audit.out;
}

// Two instruments with runs nobody saved: two verified files under the
// naming template (the second with -2, as both runs share serial and start),
// and each records again with the template's values.
TEST_F(FleetVerbsTest, CollectOnceSavesVerifiesAndRestartsEveryInstrument)
{
    const fs::path into = m_dir / "records";
    const CliResult r =
        Run(With(Two(), {"collect", "--once", "--restart", "--set-time", "--template",
                         (m_dir / "cold.json").string(), "--into", into.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<fs::path> saved = Records(into);
    ASSERT_EQ(saved.size(), 2u) << r.out;
    static const std::regex name("LQ310_SIM0001_\\d{8}-\\d{4}(-2)?\\.LQRec");
    const auto expected = MakeSampleRun(DeviceLQ310, 500);
    for (const fs::path& file : saved) {
        EXPECT_TRUE(std::regex_match(file.filename().string(), name)) << file;
        EXPECT_TRUE(Has(r.out, "LQ310 SIM100")) << r.out;
        EXPECT_TRUE(Has(r.out, ": saved 500 records to " + file.string() +
                                   ", verified; clock set; recording again with \"Cold room\"\n"))
            << r.out;
        RawRecord image;
        ASSERT_EQ(ReadRecordFile(image, file), DeviceLQ310);
        EXPECT_EQ(std::memcmp(image.data() + kRecordHeaderSize, expected.data(), expected.size()),
                  0);
    }
    EXPECT_EQ(Count(r.out, "\n"), 2) << r.out;

    // The library has both files, the trail each step of each instrument.
    const CliResult listed = Run({"library", "list"});
    EXPECT_EQ(Count(listed.out, ".LQRec"), 2) << listed.out;
    for (const char* action : {"download", "set-time", "set-parameters"}) {
        const CliResult audit = Run({"audit", "list", "--action", action, "--json"});
        EXPECT_EQ(Count(audit.out, "\"outcome\":\"done\""), 2) << action << audit.out;
    }
    const CliResult set = Run({"audit", "list", "--action", "set-parameters", "--json"});
    EXPECT_EQ(Count(set.out, "\"CR-01\""), 2) << set.out;

    // A naming template that leaves the folder is refused before anything runs.
    const CliResult leaves =
        Run(With(Two(), {"collect", "--once", "--naming", "../{model}", "--into", into.string()}));
    EXPECT_EQ(leaves.exitCode, 2);
    EXPECT_TRUE(Has(leaves.err, "would leave the data folder")) << leaves.err;
}

// The first instrument is pulled out during its download: nothing of it is
// saved or changed, the second is collected, and the first is collected once
// it is back.
TEST_F(FleetVerbsTest, AnInstrumentUnpluggedMidDownloadIsCollectedAfterItsReturn)
{
    std::ofstream(m_dir / "control", std::ios::app) << "after 30 unplug 1\nafter 45 replug 1\n";
    const fs::path into = m_dir / "records";
    const CliResult r = Run(With(Two(), {"collect", "--once", "--restart", "--template",
                                         (m_dir / "cold.json").string(), "--into", into.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string out = r.out;
    const std::size_t pulled = out.find("LQ310 SIM1001: unplugged before it was collected");
    ASSERT_NE(pulled, std::string::npos) << out;
    const std::size_t second = out.find("LQ310 SIM1002: saved 500 records");
    const std::size_t first = out.find("LQ310 SIM1001: saved 500 records");
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_LT(pulled, second);
    EXPECT_LT(second, first);
    EXPECT_EQ(Records(into).size(), 2u);
    EXPECT_EQ(Count(out, "recording again with \"Cold room\""), 2) << out;

    // One that does not come back before --once ends counts as failed.
    const fs::path gone = m_dir / "gone";
    std::ofstream(gone) << "after 30 unplug 1\n";
    const CliResult missed = Run({"--simulate", "LQ310,LQ310", "--simulate-control", gone.string(),
                                  "collect", "--once", "--into", (m_dir / "missed").string()});
    EXPECT_EQ(missed.exitCode, 1) << missed.out;
    EXPECT_TRUE(Has(missed.out, "LQ310 SIM1001: unplugged before it was collected")) << missed.out;
    EXPECT_EQ(Records(m_dir / "missed").size(), 1u);
}

// A second program holds the first instrument: it is named as in use and
// left alone; the other is collected, and the exit code says one failed.
TEST_F(FleetVerbsTest, AnInstrumentInUseByAnotherProgramIsLeftAlone)
{
    SystemClock clock;
    const auto held =
        MakeBackend(BackendOptions{{"LQ310", "LQ310"}, false, m_dir / "control"}, clock);
    DeviceLink holder(held->Backend(), clock);
    holder.Scan();
    ASSERT_EQ(holder.DeviceList.size(), 2u);
    holder.Choose(holder.DeviceList[0]);
    ASSERT_TRUE(holder.Open());
    const CliResult r =
        Run(With(Two(), {"collect", "--once", "--into", (m_dir / "records").string()}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.out, "LQ310 SIM1001: FAILED, the instrument is left as it was: ")) << r.out;
    EXPECT_TRUE(Has(r.out, "in use by another program")) << r.out;
    EXPECT_TRUE(Has(r.out, "LQ310 SIM1002: saved 500 records")) << r.out;
    holder.Close();
}

// A data folder that cannot be written: both instruments untouched (no
// download is even started), each line says why. As "nobody" when run as
// root, whom the folder's mode would not stop.
TEST_F(FleetVerbsTest, AReadOnlyDataFolderLeavesEveryInstrumentUntouched)
{
    const fs::path locked = m_dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    std::string why;
    const auto seen = RunUnprivileged(
        m_dir,
        [&] {
            // No control file: its instrument locks are files root made before.
            const CliResult r = Run({"--simulate", "LQ310,LQ310", "collect", "--once", "--restart",
                                     "--into", locked.string()});
            const CliResult audit = Run({"audit", "list", "--action", "download", "--json"});
            return std::to_string(r.exitCode) + "\n" + r.out + audit.out;
        },
        &why);
    ASSERT_TRUE(seen.has_value()) << why;
    EXPECT_EQ(seen->substr(0, 2), "1\n") << *seen;
    EXPECT_EQ(Count(*seen, ": FAILED, the instrument is left as it was: "), 2) << *seen;
    // Said on both lines, and entered as the cause of both downloads refused.
    EXPECT_EQ(Count(*seen, "cannot be written: no file can be written in this folder"), 4) << *seen;
    EXPECT_EQ(Count(*seen, "\"action\":\"download\",\"outcome\":\"failed\""), 2) << *seen;
    EXPECT_TRUE(fs::is_empty(locked));
}

} // namespace
