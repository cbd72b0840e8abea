/*
 * Tests the diagnostic log. Write adds timestamped one-line entries to the log file only while the
 * log is enabled, and still reaches standard error when the file cannot be opened. DefaultLogFile
 * and Configure choose the file and the on/off state from XDG_STATE_HOME, HOME and QUORVEL_LOG.
 * ScopedLog points each test at a throwaway file, and ScopedEnv restores any variable it changes.
 */
#include "diag/Log.h"

#include "tests/diag/ScopedLog.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>

namespace {

// Sets (or clears) one environment variable for a scope.
class ScopedEnv
{
public:
    // Only the pointer to the name is kept, so the name must outlive the object; every use here
    // passes a string literal.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    // Empty when the variable was unset on entry, so the destructor unsets it again rather than
    // setting an empty value.
    std::optional<std::string> m_old;
};

TEST(LogTest, WritesWholeLinesToTheFileOnlyWhenOn)
{
    ScopedLog log(false);
    EXPECT_FALSE(diag::Enabled());
    diag::Write(diag::Level::Error, "device", "not written");
    // Nothing is created while the log is off, not even the folder.
    EXPECT_FALSE(std::filesystem::exists(log.File())) << "off: no file, no folder";

    diag::SetEnabled(true);
    diag::Write(diag::Level::Error, "device", "report 5 (status): two\nlines");
    diag::Write(diag::Level::Info, "app", "second");
    // The embedded newline becomes a space so each entry stays on one line, stamped with UTC time
    // to the millisecond and a level word.
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR device: )"
                          R"(report 5 \(status\): two lines\n)"
                          R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z INFO app: second\n)");
    EXPECT_TRUE(std::regex_match(log.Text(), line)) << log.Text();

    diag::SetEnabled(false);
    diag::Write(diag::Level::Error, "device", "after");
    // Writes made after switching off do not reach the file.
    EXPECT_EQ(log.Text().find("after"), std::string::npos);
}

TEST(LogTest, AFileThatCannotBeOpenedLeavesStandardErrorOnly)
{
    ScopedLog log;
    // A regular file where the folder should be.
    std::filesystem::create_directories(log.File().parent_path().parent_path());
    // ScopedLog's folder now exists, but its "state" entry is a regular file, so the sink can
    // neither create the folder nor open the log there.
    std::ofstream(log.File().parent_path()) << "x";
    ::testing::internal::CaptureStderr();
    diag::Write(diag::Level::Warning, "device", "still fine");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" WARN device: still fine\n"), std::string::npos) << err;
    // The failed write leaves the blocking file as it was.
    EXPECT_TRUE(std::filesystem::is_regular_file(log.File().parent_path()));
}

TEST(LogTest, ConfigureFollowsTheOptionAndTheEnvironment)
{
    ScopedLog log(false);
    const ScopedEnv state("XDG_STATE_HOME", "/tmp/quorvel-log-test-state");
    // An absolute XDG_STATE_HOME is used as given; a relative one is passed over in favour of
    // HOME/.local/state.
    EXPECT_EQ(diag::DefaultLogFile(), "/tmp/quorvel-log-test-state/quorvel/quorvel.log");
    {
        const ScopedEnv relative("XDG_STATE_HOME", "relative/state");
        const ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(diag::DefaultLogFile(), "/home/someone/.local/state/quorvel/quorvel.log");
    }

    const ScopedEnv unset("QUORVEL_LOG", nullptr);
    // With QUORVEL_LOG unset or "0" and the option false, Configure reports off and keeps the file
    // set earlier. With "1" it turns the log on and moves it to the default file.
    EXPECT_FALSE(diag::Configure(false));
    EXPECT_FALSE(diag::Enabled());
    EXPECT_EQ(diag::LogFile(), log.File()) << "staying off changes nothing";
    {
        const ScopedEnv zero("QUORVEL_LOG", "0");
        EXPECT_FALSE(diag::Configure(false));
    }
    {
        const ScopedEnv one("QUORVEL_LOG", "1");
        EXPECT_TRUE(diag::Configure(false));
        EXPECT_EQ(diag::LogFile(), "/tmp/quorvel-log-test-state/quorvel/quorvel.log");
    }
    // The option alone turns the log on, with QUORVEL_LOG unset again.
    EXPECT_TRUE(diag::Configure(true));
    diag::SetEnabled(false);
}

} // namespace
