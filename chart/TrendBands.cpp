#include "chart/TrendBands.h"

#include "canvas/ChartCanvas.h"
#include "chart/TrendChart.h"

#include <algorithm>

ChartColor BandShade(ChartColor limit, ChartColor background)
{
    auto mix = [](int from, int to) { return from + (to - from) / 3; };
    return ChartRgb(mix(ChartRed(background), ChartRed(limit)),
                    mix(ChartGreen(background), ChartGreen(limit)),
                    mix(ChartBlue(background), ChartBlue(limit)));
}

void DrawTrendBands(const TrendChart& chart, const TrendBands& bands, ChartCanvas& canvas)
{
    const int points = chart.DataSize();
    const int firstVisible = chart.FirstVisible();
    const int lastVisible = firstVisible + chart.VisibleCount() - 1;
    if (points == 0 || chart.VisibleCount() <= 0) {
        return;
    }
    for (const TrendBand& band : bands.bands) {
        if (band.channel < 0 || band.channel >= chart.ChannelCount() || band.first < 0 ||
            band.end > points || band.first >= band.end) {
            continue;
        }
        const ChartChannel& channel = chart.Channel(band.channel);
        if (!channel.visible || band.end - 1 < firstVisible || band.first > lastVisible) {
            continue;
        }
        const ChartRect pane = chart.Stacked() ? channel.pane : chart.PlotRect();
        const ChartColor background = chart.Stacked() ? channel.bkColor : chart.PlotBkColor();
        // A single sample out still shows: the band is at least two pixels wide.
        const int left = chart.SampleToX(std::max(band.first, firstVisible));
        const int right =
            std::max(left + 2, chart.SampleToX(std::min(band.end - 1, lastVisible)) + 1);
        canvas.SetClip(pane);
        canvas.FillRect({left, pane.top, right, pane.bottom}, BandShade(band.color, background));
    }
    canvas.ClearClip();
}
