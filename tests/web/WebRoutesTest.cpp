// The route table and the chart block: every path the server answers, the
// bytes the chart reads and the cache that keeps them.
#include "web/ChartCache.h"
#include "web/ChartData.h"
#include "web/Routes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Sixty-four lowercase hex characters, the form the run routes accept.
const std::string kSha(64, 'a');

} // namespace

// For each method and path, checks both the matched kind and whether the method is allowed there.
TEST(RoutesTest, AnswersOnlyItsOwnPaths)
{
    const struct
    {
        const char* method;
        std::string path;
        RouteKind kind;
        bool allowed;
    } cases[] = {
        {"GET", "/", RouteKind::Root, true},
        {"GET", "/library", RouteKind::Library, true},
        {"HEAD", "/library", RouteKind::Library, true},
        {"POST", "/library", RouteKind::Library, false},
        {"DELETE", "/library", RouteKind::Library, false},
        {"GET", "/run/" + kSha, RouteKind::Run, true},
        {"GET", "/run/" + kSha + "/data", RouteKind::RunData, true},
        {"GET", "/run/" + kSha + "/record.LQRec", RouteKind::RunOriginal, true},
        {"GET", "/run/" + kSha + "/export.csv", RouteKind::RunCsv, true},
        {"GET", "/run/" + kSha + "/export.xlsx", RouteKind::RunWorkbook, true},
        {"GET", "/run/" + kSha + "/report.pdf", RouteKind::RunPdf, true},
        {"GET", "/study", RouteKind::Study, true},
        {"GET", "/study/report.pdf", RouteKind::StudyPdf, true},
        {"GET", "/study/chart.png", RouteKind::StudyChart, true},
        {"GET", "/audit", RouteKind::Audit, true},
        {"GET", "/static/dygraph.min.js", RouteKind::Static, true},
        {"GET", "/signin", RouteKind::SignIn, true},
        {"POST", "/signin", RouteKind::SignIn, true},
        {"POST", "/signout", RouteKind::SignOut, true},
        {"GET", "/signout", RouteKind::SignOut, false},
        // Anything else, traversal attempts included, is no route at all.
        {"GET", "/library/", RouteKind::NotFound, false},
        {"GET", "/run/" + kSha.substr(1), RouteKind::NotFound, false},
        {"GET", "/run/" + std::string(64, 'A'), RouteKind::NotFound, false},
        {"GET", "/run/" + kSha + "/../../etc/passwd", RouteKind::NotFound, false},
        {"GET", "/run/" + kSha + "/record.LQRec/..", RouteKind::NotFound, false},
        {"GET", "/static/../CMakeLists.txt", RouteKind::NotFound, false},
        {"GET", "/static/", RouteKind::NotFound, false},
        {"GET", "/static/quorvel.css/x", RouteKind::NotFound, false},
        {"GET", "/static/..%2fweb%2fHtml.cpp", RouteKind::NotFound, false},
        {"GET", "//etc/passwd", RouteKind::NotFound, false},
        {"GET", "/etc/passwd", RouteKind::NotFound, false},
        {"GET", "relative", RouteKind::NotFound, false},
        {"GET", "", RouteKind::NotFound, false},
    };
    // A known path used with the wrong method keeps its kind with allowed false, which is how the
    // server tells 405 from 404.
    for (const auto& c : cases) {
        const Route route = MatchRoute(c.method, c.path);
        EXPECT_EQ(route.kind, c.kind) << c.method << " " << c.path;
        EXPECT_EQ(route.allowed, c.allowed) << c.method << " " << c.path;
        // The hash is only checked for the run page route.
        if (c.kind == RouteKind::Run) {
            EXPECT_EQ(route.sha256, kSha);
        }
    }
}

// The block holds a 24-byte header, the times as 32-bit offsets and one float array per listed
// channel: 24 + 3·4 + 2·3·4 = 60 bytes for three samples on two channels.
TEST(ChartDataTest, OneTypedArrayPerShownChannel)
{
    TrendFeed feed;
    feed.times = {1000, 1010, 1025};
    feed.values[0] = {1.5f, -2.25f, 3.0f};
    feed.values[2] = {10, 20, 30};
    feed.values[1] = {9, 9, 9}; // not in the list: not sent
    ChannelList channels;
    channels.channel = {2, 0};
    channels.count = 2;

    const std::string block = EncodeChartData(feed, channels);
    ASSERT_EQ(block.size(), 24u + 3 * 4 + 2 * 3 * 4);
    EXPECT_EQ(block.substr(0, 4), "QVC1");
    const auto u32 = [&block](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    const auto f32 = [&block](std::size_t at) {
        float v = 0;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    double first = 0;
    // The first timestamp sits as a double at byte 16; bytes 4 and 8 hold the sample count (3) and
    // the channel count (2).
    std::memcpy(&first, block.data() + 16, 8);
    EXPECT_EQ(u32(4), 3u);
    EXPECT_EQ(u32(8), 2u);
    EXPECT_EQ(first, 1000.0);
    // The third time is stored as its offset from the first: 1025 − 1000 = 25.
    EXPECT_EQ(u32(24 + 8), 25u);
    // Channel data starts at 24 + 12 = 36, in list order, so channel 2's first value 10 comes
    // first.
    EXPECT_EQ(f32(36), 10.0f); // the list's first channel first
    // Channel 0's array starts at 36 + 12 = 48, and its second value is at 52.
    EXPECT_EQ(f32(36 + 12 + 4), -2.25f);

    // An empty feed encodes to the header alone.
    EXPECT_EQ(EncodeChartData(TrendFeed{}, channels).size(), 24u);
}

TEST(ChartDataTest, MetaNamesLimitsAndEscapes)
{
    TrendFeed feed;
    feed.names[0] = "Temp</script>";
    feed.units[0] = "℃";
    feed.decimals[0] = 1;
    ChannelLimitLines lines;
    lines.channel = 0;
    lines.low.value = 2;
    lines.high.value = 8.5f;
    lines.high.shown = false;
    feed.limits.push_back(lines);
    ChannelList channels;
    channels.count = 1;
    // The low limit of 2 is written as the integer 2; the high limit of 8.5 is left out because
    // shown is false.
    EXPECT_EQ(ChartMetaJson(feed, channels),
              "{\"channels\":[{\"name\":\"Temp\\u003c/script\\u003e\",\"unit\":\"℃\","
              "\"decimals\":1,\"limits\":[{\"kind\":\"low\",\"value\":2}]}]}");
}

// Cache entries are keyed by content hash and file path, and each entry lasts only while that file
// stays as it was when kept.
TEST(ChartCacheTest, HoldsWhileTheFileStaysAsItWas)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quorvel-chart-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string a = (dir / "a.LQRec").string();
    const std::string b = (dir / "b.LQRec").string();
    std::ofstream(a) << "one";
    std::ofstream(b) << "two";
    // The cache is built with room for two entries.
    ChartCache cache(2);
    cache.Keep(kSha, a, std::make_shared<const std::string>("block a"));
    ASSERT_TRUE(cache.Find(kSha, a));
    EXPECT_EQ(*cache.Find(kSha, a), "block a");
    EXPECT_FALSE(cache.Find(kSha, b));                 // another file
    EXPECT_FALSE(cache.Find(std::string(64, 'b'), a)); // another content

    // Rewriting the file with other content makes the kept entry miss.
    std::ofstream(a) << "one, changed";
    EXPECT_FALSE(cache.Find(kSha, a));

    // The least recently used goes first.
    cache.Keep(kSha, a, std::make_shared<const std::string>("a"));
    cache.Keep(std::string(64, 'b'), b, std::make_shared<const std::string>("b"));
    cache.Find(kSha, a);
    cache.Keep(std::string(64, 'c'), b, std::make_shared<const std::string>("c"));
    EXPECT_TRUE(cache.Find(kSha, a));
    EXPECT_FALSE(cache.Find(std::string(64, 'b'), b));
    std::filesystem::remove_all(dir);
}
