/*
 * Runs the built command-line tool as a child process through RunCli, against instruments it
 * simulates from --simulate, and checks exit codes, the exact text on stdout and stderr, and the
 * files left behind. Each test gets a folder named after the process id, and the tool's record
 * library is pointed into that folder through an environment variable the children inherit. A
 * control file passed with --simulate-control feeds the simulation events such as an unplug or a
 * reply latency. Downloaded files are read back with ReadRecordFile, and their bytes are compared
 * with MakeSampleRun, the run the simulator holds.
 */
#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/MakeBackend.h"
#include "device/SimulatedInstrument.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "tests/cli/CliRunner.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part)
{
    // True when part occurs anywhere in text, including an empty part.
    return text.find(part) != std::string::npos;
}

class DeviceVerbsTest : public ::testing::Test
{
protected:
    // The folder carries the process id, so test processes run side by side never share one.
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("quorvel-cli-device-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // A download is catalogued: into this test's folder, never the user's library.
        ::setenv("QUORVEL_CATALOGUE", (m_dir / "catalogue.sqlite").c_str(), 1);
    }
    // Removes the folder with every file and library the tool wrote into it.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(DeviceVerbsTest, ListShowsEverySimulatedInstrumentAndFailsWithoutAny)
{
    const CliResult both = RunCli({"--simulate", "LQ310,LQ535", "list"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    // Each line holds the list number, model, product, serial and device node, and the simulated
    // serials count up in list order.
    EXPECT_EQ(both.out, "1  LQ310  LQ310  S/N SIM1001  /dev/hidraw-sim0\n"
                        "2  LQ535  LQ535  S/N SIM1002  /dev/hidraw-sim1\n");

    const CliResult unknown = RunCli({"--simulate", "LQ999", "list"});
    // A model the tool does not know is still listed, marked as unknown.
    EXPECT_TRUE(Has(unknown.out, "LQ999  unknown model")) << unknown.out;

    // No hidraw node of the family on a build machine: a message, not a crash.
    const CliResult none = RunCli({"list"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "quorvel-cli: Not found a valid device!\n");

    // "," names no instrument, and the tool must fail.
    const CliResult empty = RunCli({"--simulate", ",", "list"});
    EXPECT_NE(empty.exitCode, 0);
}

TEST_F(DeviceVerbsTest, SeveralInstrumentsNeedDevice)
{
    // With two instruments and no --device, the tool lists both on stderr, prints nothing on
    // stdout and exits 1.
    const CliResult ambiguous = RunCli({"--simulate", "LQ310,LQ535", "status"});
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_TRUE(Has(ambiguous.err, "2 instruments attached")) << ambiguous.err;
    EXPECT_TRUE(Has(ambiguous.err, "  2  LQ535\n"));
    EXPECT_TRUE(ambiguous.out.empty());

    const CliResult second = RunCli({"--simulate", "LQ310,LQ535", "status", "--device", "2"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "Product: LQ535 (LQ535)\n")) << second.out;
    EXPECT_TRUE(Has(second.out, "Noise limits: 40 .. 85 dB\n"));

    // --device works before the verb too; 3 is past the two listed.
    const CliResult third = RunCli({"--simulate", "LQ310,LQ535", "--device", "3", "status"});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_TRUE(Has(third.err, "There is no instrument 3; the list has 2.")) << third.err;
}

TEST_F(DeviceVerbsTest, DownloadWritesARecordThatInfoReadsBack)
{
    const fs::path file = m_dir / "run.LQRec";
    const CliResult r = RunCli({"--simulate", "LQ4720", "download", "-o", file.string(), "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Saved 500 records to " + file.string() + "\n");

    RawRecord image;
    // ReadRecordFile returns the model it found. Past the header, the file must hold the
    // simulator's 500-sample run byte for byte.
    ASSERT_EQ(ReadRecordFile(image, file), DeviceLQ4720);
    const auto expected = MakeSampleRun(DeviceLQ4720, 500);
    ASSERT_EQ(image.size(), kRecordHeaderSize + expected.size());
    EXPECT_EQ(std::memcmp(image.data() + kRecordHeaderSize, expected.data(), expected.size()), 0);

    const CliResult info = RunCli({"info", file.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info.out, "Model: LQ4720\n"));
    EXPECT_TRUE(Has(info.out, "Samples: 500\n"));
    EXPECT_TRUE(Has(info.out, "Test Name: Simulated run\n")) << info.out;
    EXPECT_TRUE(Has(info.out, "Total Records: 2000\n"));
}

// The record library a download goes into is the one --catalogue names, never
// the default; the library and verify verbs honour the option before or after
// the verb, and the one after the verb wins.
TEST_F(DeviceVerbsTest, CatalogueOptionChoosesTheLibraryADownloadGoesInto)
{
    const std::string chosen = (m_dir / "chosen.sqlite").string();
    const fs::path fallback = m_dir / "default.sqlite";
    // This value replaces the one SetUp exported, since RunCli drops an inherited variable that
    // env names again.
    const std::vector<std::string> env{"QUORVEL_CATALOGUE=" + fallback.string()};
    const std::string file = (m_dir / "run.LQRec").string();
    const CliResult r = RunCli(
        {"--catalogue", chosen, "--simulate", "LQ310", "download", "-o", file, "--yes"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(fallback));

    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string shown;
    };
    // The option is honoured before the verb, after it, or both (the later one wins). Without it
    // the fallback library applies: verify exits 5 because the file is not there, and library list
    // shows no records.
    const Case cases[] = {
        {{"--catalogue", chosen, "verify", file}, 0, file + ": unchanged"},
        {{"verify", "--catalogue", chosen, file}, 0, file + ": unchanged"},
        {{"--catalogue", fallback.string(), "verify", "--catalogue", chosen, file},
         0,
         file + ": unchanged"},
        {{"verify", file}, 5, file + ": not in the record library"},
        {{"--catalogue", chosen, "library", "list"}, 0, file},
        {{"library", "--catalogue", chosen, "list"}, 0, file},
        {{"library", "list", "--catalogue", chosen}, 0, file},
        {{"library", "list"}, 0, "No records."},
    };
    for (const Case& c : cases) {
        const CliResult run = RunCli(c.args, env);
        std::string line;
        // Rebuilds the command line so a failure names the case.
        for (const std::string& arg : c.args) {
            line += arg + " ";
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << line << ": " << run.err;
        EXPECT_TRUE(Has(run.out, c.shown)) << line << ": " << run.out;
    }
}

// -o DIR names the file after the run, never reusing an existing name.
TEST_F(DeviceVerbsTest, DownloadIntoAFolderNamesTheFileAfterTheRun)
{
    std::vector<std::string> saved;
    for (int i = 0; i < 2; ++i) {
        const CliResult r =
            RunCli({"--simulate", "LQ4720", "download", "-o", m_dir.string(), "--yes"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Names begin with the model and simulated serial, and the two runs must end differently.
        const std::string prefix = "Saved 500 records to " + (m_dir / "LQ4720_SIM0001_").string();
        ASSERT_EQ(r.out.substr(0, prefix.size()), prefix) << r.out;
        // "Saved 500 records to " is 21 characters, so the path starts at 21 and drops the prefix
        // plus the trailing newline, 22 characters in all.
        saved.push_back(r.out.substr(21, r.out.size() - 22));
        EXPECT_EQ(fs::path(saved.back()).extension(), ".LQRec");
    }
    EXPECT_NE(saved[0], saved[1]);
    for (const std::string& path : saved) {
        RawRecord image;
        EXPECT_EQ(ReadRecordFile(image, path), DeviceLQ4720) << path;
    }
}

TEST_F(DeviceVerbsTest, DownloadWithoutYesAsksAndWritesNothing)
{
    const fs::path file = m_dir / "no.LQRec";
    // RunCli gives the child /dev/null as stdin, so without --yes the tool must refuse rather than
    // wait for an answer.
    const CliResult r = RunCli({"--simulate", "LQ310", "download", "-o", file.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "quorvel-cli: Are you sure to download data? Answer the question with --yes.\n");
    EXPECT_FALSE(fs::exists(file));

    // The parent folder "missing" was never created.
    const fs::path unwritable = m_dir / "missing" / "run.LQRec";
    const CliResult bad =
        RunCli({"--simulate", "LQ310", "download", "-o", unwritable.string(), "-y"});
    EXPECT_EQ(bad.exitCode, 1);
    // Refused before the recording is stopped, not after.
    EXPECT_EQ(bad.err, "quorvel-cli: " + unwritable.string() +
                           ": cannot be written: the folder does not exist.\n");
}

TEST_F(DeviceVerbsTest, DownloadReplacesAnExistingFileOnlyWithForce)
{
    const fs::path file = m_dir / "old.LQRec";
    std::ofstream(file) << "keep";
    const CliResult refused =
        RunCli({"--simulate", "LQ310", "download", "-o", file.string(), "-y"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "quorvel-cli: " + file.string() + ": the file exists; add --force to replace it.\n");
    // "keep" is four bytes, so the refused run left the file untouched.
    EXPECT_EQ(fs::file_size(file), 4u);

    const CliResult forced =
        RunCli({"--simulate", "LQ310", "download", "-o", file.string(), "-y", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    RawRecord image;
    EXPECT_EQ(ReadRecordFile(image, file), DeviceLQ310);
}

TEST_F(DeviceVerbsTest, ParamsSetTimeAndStopOfEveryModel)
{
    // LQ999 is the unknown model, and it is spared the record-count and setting-time checks.
    for (const char* product :
         {"LQ310", "LQ311", "LQ310B", "LQ313", "LQ4720", "LQ535", "LQ6000", "LQ999"}) {
        SCOPED_TRACE(product);
        const CliResult params = RunCli({"--simulate", product, "params"});
        EXPECT_EQ(params.exitCode, 0) << params.err;
        EXPECT_TRUE(Has(params.out, "Setting Parameters\n"));
        EXPECT_TRUE(Has(params.out, "Record Parameters\n"));
        EXPECT_TRUE(std::string(product) == "LQ999" || Has(params.out, "  Test Records: 500\n"))
            << params.out;
        // The tool's own times: four-digit year, and the offset where it is known.
        static const std::regex setting(
            "  Setting Time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d\n");
        EXPECT_TRUE(std::string(product) == "LQ999" || std::regex_search(params.out, setting))
            << params.out;
        const CliResult status = RunCli({"--simulate", product, "status"});
        static const std::regex clock(
            "\nClock: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d( [+-]\\d\\d:\\d\\d)?\n");
        EXPECT_TRUE(std::regex_search(status.out, clock)) << status.out;

        const CliResult setTime = RunCli({"--simulate", product, "set-time"});
        EXPECT_EQ(setTime.exitCode, 0) << setTime.err;
        EXPECT_EQ(setTime.out, "Set the time OK\n");

        // The simulated instruments are not recording, so stop fails for every model.
        const CliResult stop = RunCli({"--simulate", product, "stop", "--yes"});
        EXPECT_EQ(stop.exitCode, 1);
        EXPECT_EQ(stop.err,
                  "quorvel-cli: The instrument is not recording, you do not need to stop!\n");
    }
}

TEST_F(DeviceVerbsTest, ChineseEditionMessages)
{
    // Stop without --yes on an LQ313; the expected stderr is the zh edition's text after the same
    // tool prefix.
    const CliResult r = RunCli({"--edition", "zh", "--simulate", "LQ313", "stop"});
    EXPECT_EQ(r.err, "quorvel-cli: 没有进行记录数据,不需要停止!\n");
}

// The chosen instrument is pulled out right after it was chosen, and the
// other one takes its place in the list. Nothing may reach that other one: no
// status of it shown as the chosen model, no download saved from it.
TEST_F(DeviceVerbsTest, AnUnpluggedChoiceNeverFallsThroughToTheOtherInstrument)
{
    const fs::path control = m_dir / "control";
    // The control file holds a comment line and then the unplug that follows the scan.
    std::ofstream(control) << "# pulled out after the scan\nafter 1 unplug 1\n";
    const std::vector<std::string> two{"--simulate",     "LQ310,LQ535", "--simulate-control",
                                       control.string(), "--device",    "1"};

    std::vector<std::string> status = two;
    status.emplace_back("status");
    const CliResult polled = RunCli(status);
    EXPECT_EQ(polled.exitCode, 1);
    EXPECT_FALSE(Has(polled.out, "Product:")) << polled.out;

    std::vector<std::string> download = two;
    for (const char* arg : {"download", "-o", "", "--yes"}) {
        download.emplace_back(arg);
    }
    // The "" placeholder after -o is replaced with the folder, since the literal list cannot hold
    // a std::string.
    download[download.size() - 2] = m_dir.string();
    const CliResult saved = RunCli(download);
    EXPECT_NE(saved.exitCode, 0);
    // Beside the control file only the library, whose trail has the failures.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        EXPECT_NE(entry.path().extension(), ".LQRec") << entry.path() << saved.out;
    }

    // Without the unplug the same line reaches the chosen instrument.
    std::ofstream(control, std::ios::trunc) << "latency 0\n";
    const CliResult fine = RunCli(status);
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_TRUE(Has(fine.out, "Product: LQ310 (LQ310)\n")) << fine.out;
}

// Under the message, a line of its own with the cause: the instrument held by
// another program (the window, here this test), pulled out mid-download, or
// silent.
TEST_F(DeviceVerbsTest, FailuresSayTheirCauseOnALineOfTheirOwn)
{
    const fs::path control = m_dir / "control";
    std::ofstream(control) << "latency 0\n";
    SystemClock clock;
    // This process opens the simulated LQ310 through the same control file, so the tool finds it
    // held.
    const auto held = MakeBackend(BackendOptions{{"LQ310"}, false, control}, clock);
    DeviceLink holder(held->Backend(), clock);
    holder.Scan();
    ASSERT_EQ(holder.DeviceList.size(), 1u);
    holder.Choose(holder.DeviceList[0]);
    ASSERT_TRUE(holder.Open());
    const std::vector<std::string> sim{"--simulate", "LQ310", "--simulate-control",
                                       control.string()};
    const auto run = [&](std::vector<std::string> verb) {
        std::vector<std::string> args = sim;
        args.insert(args.end(), verb.begin(), verb.end());
        return RunCli(args);
    };
    const CliResult inUse = run({"status"});
    EXPECT_EQ(inUse.exitCode, 1);
    EXPECT_EQ(inUse.err, "quorvel-cli: Communication failure, can not read the status!\n"
                         "quorvel-cli: The instrument is in use by another program. Close that "
                         "program and try again.\n");
    // Closing frees the instrument for the runs that follow.
    holder.Close();

    // Pulled out once the pages have begun.
    std::ofstream(control, std::ios::app) << "after 40 unplug 1\n";
    const CliResult pulled = run({"download", "-o", (m_dir / "run.LQRec").string(), "--yes"});
    EXPECT_EQ(pulled.exitCode, 1);
    EXPECT_TRUE(Has(pulled.err, "quorvel-cli: Download Error!\nquorvel-cli: The instrument was "
                                "unplugged at page "))
        << pulled.err;
    // The cause names the page of the 25 where the download stopped, and no partial file may be
    // left.
    EXPECT_TRUE(Has(pulled.err, " of 25.\n")) << pulled.err;
    EXPECT_FALSE(fs::exists(m_dir / "run.LQRec"));

    // A 1500 ms latency outlasts the 1000 ms time-out named in the message.
    std::ofstream(control, std::ios::trunc) << "latency 1500\n";
    const CliResult silent = run({"status"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(Has(silent.err, "\nquorvel-cli: The instrument did not answer within the "
                                "time-out (1000 ms).\n"))
        << silent.err;
}

// A download from an instrument of unknown model says once that its file reads
// back as the first model, and the run is remembered where the program's Set
// Parameters looks for it.
TEST_F(DeviceVerbsTest, AnUnknownModelIsNamedAndTheSavedRunRemembered)
{
    const fs::path file = m_dir / "unknown.LQRec";
    const CliResult r = RunCli({"--simulate", "LQ999", "download", "-o", file.string(), "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string warning = "The instrument's model (LQ999) is unknown: its record file "
                                "will read back as an LQ310 record.";
    ASSERT_TRUE(Has(r.err, warning)) << r.err;
    // A search from one character past the first warning must not find it again, so the warning
    // appears only once.
    EXPECT_FALSE(Has(r.err.substr(r.err.find(warning) + 1), warning)) << "once";
    RawRecord image;
    EXPECT_EQ(ReadRecordFile(image, file), DeviceLQ310);

    // The saved-runs list is written beside the catalogue in this test's folder, and its line ends
    // with a tab, the file path, a tab and the reported model.
    std::ifstream store(m_dir / "SavedRuns.txt");
    std::string line;
    ASSERT_TRUE(std::getline(store, line));
    EXPECT_TRUE(line.ends_with("\t" + file.string() + "\tLQ999")) << line;
}

} // namespace
