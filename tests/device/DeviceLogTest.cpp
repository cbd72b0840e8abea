/*
 * Checks the device log: with logging off, a failed exchange writes no file. With logging on, each
 * failure writes one line naming the report, the chunk or page and the cause, including an open
 * that fails because the instrument was unplugged.
 */
#include "tests/device/DeviceFixture.h"
#include "tests/diag/ScopedLog.h"

namespace {

using DeviceLogTest = DeviceFixture;

// A failed exchange leaves one line that names the report, the chunk or page
// and the backend's cause; with the log off nothing is written.
TEST_F(DeviceLogTest, FailedExchangesAreLoggedWithReportAndCause)
{
    ConnectTo({"LQ310"});
    std::array<std::uint8_t, kDeviceStatusSize> status{};
    {
        const ScopedLog off(false);
        backend.FailNextCalls(1);
        EXPECT_FALSE(link.ReadStatusReport(status));
        EXPECT_FALSE(std::filesystem::exists(off.File()));
    }

    const ScopedLog log;
    // With the handle already open, the single injected failure falls on the status read itself,
    // which is the cause the line below expects.
    ASSERT_TRUE(link.Open());
    backend.FailNextCalls(1);
    EXPECT_FALSE(link.ReadStatusReport(status));
    EXPECT_NE(
        log.Text().find("ERROR device: report 5 (status): get input report: injected failure"),
        std::string::npos)
        << log.Text();

    Sim().WrongChunkReplies = 4;
    TestParam block{};
    EXPECT_FALSE(link.ReadParams(ParamBlock::Setting, false, DeviceLQ310, block));
    EXPECT_NE(log.Text().find("report 6 (setting params) chunk 0: no reply with this chunk in 4 "
                              "replies (the last had chunk 7)"),
              std::string::npos)
        << log.Text();

    Sim().BlankPageReplies = 4;
    std::uint8_t page[kPageDataBytes]{};
    EXPECT_FALSE(link.ReadPage(3, DeviceLQ310, page));
    EXPECT_NE(log.Text().find("report 8 (page) page 3: blank in 4 replies"), std::string::npos)
        << log.Text();

    // After the unplug, the reopen fails and the line names the device path and the chosen
    // instrument.
    backend.Unplug(0);
    EXPECT_FALSE(link.ReadStatusReport(status));
    EXPECT_NE(log.Text().find("ERROR device: open " + Sim().Path() +
                              ": the chosen instrument (LQ310, serial SIM1001) is not attached"),
              std::string::npos)
        << log.Text();
}

} // namespace
