#pragma once

#include "display/DisplayChannels.h"
#include "display/TrendFeed.h"

#include <string>

// The run page's chart data, sent apart from the page in one compact binary
// block that the browser maps straight onto typed arrays: no per-sample
// objects to parse. Little-endian:
//
//   offset 0   "QVC1"
//   4          u32 samples N
//   8          u32 channels C (those the record's channel list shows)
//   12         u32 0 (keeps what follows 8-byte aligned)
//   16         f64 time of the first sample, seconds since 1970 UTC
//   24         N x i32 seconds of each sample after the first
//   24 + 4N    C blocks of N x f32 values, in the channel list's order
//
// 32,512 samples of 8 channels make 1.2 MB (a JSON object per sample would
// be about four times that, and slower to read). Pure; any thread.
std::string EncodeChartData(const TrendFeed& feed, const ChannelList& channels);

// What the chart needs besides the numbers, as one JSON object for a data
// attribute: per shown channel its name, unit, decimals and limit lines
// (value and whether the record's settings show it).
std::string ChartMetaJson(const TrendFeed& feed, const ChannelList& channels);
