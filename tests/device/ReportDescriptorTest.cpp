/*
 * Checks ParseReportLengths on hand-built descriptors: each direction's longest report in bytes
 * plus one for the report id, and what truncated, empty, oversized and long-item descriptors
 * yield.
 */
#include "device/ReportDescriptor.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(ReportDescriptorTest, LongestReportOfEachDirectionWithItsIdByte)
{
    // Vendor page; input reports 5 to 8 of 60 bytes, output reports 1 to 4
    // of 60 bytes, and a short 7-byte output report 9.
    std::vector<std::uint8_t> d{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00};
    for (std::uint8_t id : {1, 2, 3, 4}) {
        d.insert(d.end(), {0x85, id, 0x95, 60, 0x09, 0x01, 0x91, 0x02});
    }
    for (std::uint8_t id : {5, 6, 7, 8}) {
        d.insert(d.end(), {0x85, id, 0x95, 60, 0x09, 0x01, 0x81, 0x02});
    }
    d.insert(d.end(), {0x85, 9, 0x95, 7, 0x09, 0x01, 0x91, 0x02, 0xC0});
    // Sixty 8-bit fields make 60 bytes and the id byte makes 61; report 9's seven bytes are
    // shorter and do not lower the output length.
    const ReportLengths lengths = ParseReportLengths(d);
    EXPECT_EQ(lengths.input, 61u);
    EXPECT_EQ(lengths.output, 61u);
}

TEST(ReportDescriptorTest, TruncatedOrEmptyDescriptorsGiveWhatTheyDeclare)
{
    EXPECT_EQ(ParseReportLengths({}).input, 0u);
    const std::vector<std::uint8_t> cut{0x75, 0x08, 0x95, 0x40, 0x81};
    EXPECT_EQ(ParseReportLengths(cut).input, 0u);
    const std::vector<std::uint8_t> bigCount{0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02};
    EXPECT_GT(ParseReportLengths(bigCount).input, 256u) << "the caller clamps";
    const std::vector<std::uint8_t> longItem{0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75,
                                             0x08, 0x95, 0x02, 0x81, 0x02};
    // The long item's bytes are stepped over, and the items after it still count.
    EXPECT_EQ(ParseReportLengths(longItem).input, 3u);
}

} // namespace
