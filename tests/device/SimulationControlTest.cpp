/*
 * Tests SimulationControl, which takes text commands such as unplug, replug and press for the
 * instruments of a SimulatedHidBackend and reports each attach or detach through a change notice.
 * The fixture builds two instruments, an empty control file and a control whose notices are
 * collected. Apply checks one line at a time. After Install, lines appended to the file are picked
 * up as the backend is used. A second control given the same file shares the instruments' locks.
 */
#include "device/SimulationControl.h"

#include "tests/common/TestFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class SimulationControlTest : public TestFolderFixture
{
protected:
    SimulationControlTest() : TestFolderFixture("quorvel-simcontrol-") {}
    void SetUp() override
    {
        TestFolderFixture::SetUp();
        backend.Add("LQ310");
        backend.Add("LQ535");
        file = m_dir / "control";
        // The braces make this a temporary that creates the empty file and closes it at once; with
        // parentheses the line would declare a new variable named file.
        std::ofstream{file};
        control = std::make_unique<SimulationControl>(file, backend);
        control->SetChangeNotice([this](const DeviceChange& change) { notices.push_back(change); });
    }
    // The stream closes at the end of the statement, so the text is on disk before the next check.
    void Append(const std::string& text) { std::ofstream(file, std::ios::app) << text; }
    // The second test relies on each enumeration taking in the lines appended since the previous
    // one.
    std::size_t Attached()
    {
        return backend.Enumerate(kInstrumentVendorId, kInstrumentProductId).size();
    }

    std::filesystem::path file;
    ManualClock clock;
    // Members are destroyed in reverse order, so control goes before the backend, and the backend
    // goes before the clock it was built on.
    SimulatedHidBackend backend{clock};
    std::unique_ptr<SimulationControl> control;
    std::vector<DeviceChange> notices;
};

TEST_F(SimulationControlTest, LinesAreCheckedAndOnlyCommandsRun)
{
    struct Case
    {
        const char* line;
        bool accepted;
    };
    // Instruments are numbered from 1, so with two attached, "unplug 3" and "unplug 0" are
    // refused. A missing, negative, non-numeric or extra argument is refused too, while blank and
    // "#" lines count as accepted.
    const Case cases[] = {
        {"unplug 2", true},    {"replug 2", true},          {"latency 1500", true},
        {"fail 3", true},      {"  # note", true},          {"", true},
        {"unplug 3", false},   {"unplug 0", false},         {"unplug", false},
        {"latency -1", false}, {"explode 1", false},        {"fail 2 x", false},
        {"after 5", false},    {"after x unplug 1", false}, {"press 1", true},
        {"press 3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control->Apply(c.line), c.accepted) << c.line;
    }
    EXPECT_TRUE(backend.Instrument(0).Recording) << "press starts the run";
    // Only "unplug 2" and "replug 2" change what is attached: the first removes the second
    // instrument and the second brings it back.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].kind, DeviceChangeKind::Removal);
    EXPECT_EQ(notices[0].path, backend.Instrument(1).Path());
    EXPECT_EQ(notices[1].kind, DeviceChangeKind::Arrival);
}

// Lines are taken as they are appended, a half-written line only once it
// is complete, and delayed commands when the instruments have been called
// often enough.
TEST_F(SimulationControlTest, TheFileIsFollowedWhileTheProgramRuns)
{
    control->Install();
    EXPECT_EQ(Attached(), 2u);
    // "repl" has no newline yet, so only "unplug 1" takes effect here; the appended "ug 1" then
    // completes "replug 1".
    Append("unplug 1\nrepl");
    EXPECT_EQ(Attached(), 1u);
    Append("ug 1\nafter 10 unplug 2\n");
    EXPECT_EQ(Attached(), 2u);
    // Until the backend has been called 10 times, the delayed unplug must not fire.
    while (backend.CallCount() < 10) {
        EXPECT_EQ(Attached(), 2u);
    }
    EXPECT_EQ(Attached(), 1u);
    // The three notices are unplug 1, replug 1 and the delayed unplug 2.
    EXPECT_EQ(notices.size(), 3u);
}

} // namespace

namespace {

// The instruments' locks are shared by every program started with the same
// control file, yet never litter the control file's folder.
TEST_F(SimulationControlTest, LocksAreSharedButNotBesideTheControlFile)
{
    control->Install();
    SimulatedHidBackend other{clock};
    other.Add("LQ310");
    // The extra "." component still names the same file, and the test expects the two controls to
    // share the lock.
    SimulationControl otherControl(m_dir / "." / "control", other);
    otherControl.Install();

    const auto path = backend.Enumerate(kInstrumentVendorId, kInstrumentProductId).front().path;
    HidHandle first = -1;
    HidHandle second = -1;
    ASSERT_TRUE(backend.OpenPath(path, first));
    // Both backends list an LQ310 first; while the first backend holds it open, the second must
    // fail to open the same path.
    EXPECT_FALSE(other.OpenPath(path, second)) << "the same control file, the same lock";
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename(), "control") << "nothing but the control file";
    }
    backend.Close(first);
}

} // namespace
