/*
 * Builds the binary chart block and its JSON companion from a trend feed and a channel list. The
 * block is laid out with memcpy at fixed byte offsets into a zero-filled string, so unwritten
 * parts stay zero, such as the padding word and any channel whose values fall short. ChartMetaJson
 * walks the same channel list in the same order, so the nth metadata object describes the nth
 * value block.
 */
#include "web/ChartData.h"

#include "model/TextFormat.h"
#include "web/Html.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the chart block is written in the machine's own byte order");

// memcpy writes at any offset without alignment concerns and in the machine's byte order, which
// the assertion above pins to little-endian.
template <class T> void Put(std::string& out, std::size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

std::string Number(float value)
{
    return FormatGeneral(value);
}

} // namespace

std::string EncodeChartData(const TrendFeed& feed, const ChannelList& channels)
{
    const std::size_t n = feed.times.size();
    const std::size_t c = static_cast<std::size_t>(channels.count);
    // A 24-byte header, then one i32 per sample, then one f32 per sample per channel: 2 samples of
    // 3 channels make 24 + 8 + 24 = 56 bytes.
    std::string out(24 + 4 * n + 4 * n * c, '\0');
    out.replace(0, 4, "QVC1");
    Put(out, 4, static_cast<std::uint32_t>(n));
    Put(out, 8, static_cast<std::uint32_t>(c));
    // Times are stored relative to the first sample so they fit an i32, and the first is kept
    // whole as a double; with no samples it is 0.
    const std::int64_t first = n == 0 ? 0 : feed.times.front();
    Put(out, 16, static_cast<double>(first));
    for (std::size_t i = 0; i < n; ++i) {
        Put(out, 24 + 4 * i, static_cast<std::int32_t>(feed.times[i] - first));
    }
    std::size_t at = 24 + 4 * n;
    for (const int channel : channels.Entries()) {
        const std::vector<float>& values = feed.values[static_cast<std::size_t>(channel)];
        // A channel with fewer than n values is left all zero rather than read past its end.
        if (values.size() >= n && n > 0) {
            std::memcpy(out.data() + at, values.data(), 4 * n);
        }
        at += 4 * n;
    }
    return out;
}

std::string ChartMetaJson(const TrendFeed& feed, const ChannelList& channels)
{
    std::string out = "{\"channels\":[";
    bool firstChannel = true;
    for (const int channel : channels.Entries()) {
        const auto i = static_cast<std::size_t>(channel);
        out += firstChannel ? "{" : ",{";
        firstChannel = false;
        out += "\"name\":" + JsonString(feed.names[i]) + ",\"unit\":" + JsonString(feed.units[i]) +
               ",\"decimals\":" + std::to_string(feed.decimals[i]) + ",\"limits\":[";
        bool firstLimit = true;
        // Every limit record for the channel is scanned; each contributes low then high, and only
        // the lines marked shown.
        for (const ChannelLimitLines& lines : feed.limits) {
            if (lines.channel != channel) {
                continue;
            }
            for (const auto& [kind, line] : {std::pair{"low", &lines.low}, {"high", &lines.high}}) {
                if (!line->shown) {
                    continue;
                }
                out += firstLimit ? "" : ",";
                firstLimit = false;
                out += std::string("{\"kind\":\"") + kind + "\",\"value\":" + Number(line->value) +
                       "}";
            }
        }
        out += "]}";
    }
    out += "]}";
    return out;
}
