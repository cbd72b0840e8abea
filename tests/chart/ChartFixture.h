#pragma once

#include "chart/TrendChart.h"
#include "tests/chart/RecordingCanvas.h"

#include <functional>
#include <vector>

// A chart in a recording window, loaded the way the record browser loads it:
// refresh off, size, fill, ranges, refresh on.
struct ChartFixture
{
    RecordingHost host;
    TrendChart chart;

    explicit ChartFixture(int width = 800, int height = 346)
    {
        chart.SetHost(&host);
        chart.OnSize(width, height);
    }

    void Load(int channels, int points, const std::function<int(int)>& x,
              const std::function<float(int, int)>& value)
    {
        chart.EnableRefresh(false);
        const std::vector<int> types(static_cast<std::size_t>(channels), ChartTypeFloat);
        chart.SetDataSize(channels, points, types.data());
        for (int c = 0; c < channels; ++c) {
            chart.SelectChannel(c);
            for (int i = 0; i < points; ++i) {
                chart.SetValue(i, value(c, i));
            }
        }
        for (int i = 0; i < points; ++i) {
            chart.SetXValue(i, x(i));
        }
    }

    // Ranges set and refresh switched on: the chart draws once.
    void Show(float xMin, float xMax, int span)
    {
        chart.SetXRange(xMin, xMax);
        chart.SetXSpan(span);
        host.Clear();
        chart.EnableRefresh(true);
    }
};
