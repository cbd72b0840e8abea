#pragma once

#include "display/DisplayChannels.h"
#include "display/TrendFeed.h"

#include <array>
#include <cstdint>

class TrendChart;

// The record browser's calls on its trend chart. Each runs with the chart's
// refresh off and switches it back on, so a fill repaints once.

// One-time set-up: eight float channels with their names, colours, pens,
// default ranges and read-out decimals; time axis; dual scale on 0 and 1.
void SetUpChart(TrendChart& chart, const ChannelTexts& texts, std::int64_t now);

// Loads a fill: data size, names, x geometry, values and times, scales,
// limit lines, the vertical ranges for `divisions` grid lines, and which
// channels show. An empty feed leaves the chart with no samples.
void ApplyTrendFeed(TrendChart& chart, const TrendFeed& feed, const ChannelList& channels,
                    const std::array<bool, kDisplayChannels>& boxes, int divisions);

// Pushes stored ranges with grid steps (the list shown: 10 divisions, else 5).
void ApplyYScales(TrendChart& chart, const std::array<ValueRange, kDisplayChannels>& ranges,
                  const ChannelList& channels, int divisions);

// Shows the channels whose check box (box k stands for channel list entry k)
// is checked and hides the others.
void ApplyChannelBoxes(TrendChart& chart, const ChannelList& channels,
                       const std::array<bool, kDisplayChannels>& boxes);

// The zoom lists' steps, each remembered in the chart's zoom history.
void ApplyXZoom(TrendChart& chart, const XView& view);
void ApplyYZoom(TrendChart& chart, const std::array<YScale, 3>& scales);
