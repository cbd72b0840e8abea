#include "chart/TrendBands.h"

#include "canvas/ChartCanvas.h"
#include "chart/TrendView.h"

#include <algorithm>

ChartColor BandShade(ChartColor limit, ChartColor background)
{
    auto mix = [](int from, int to) { return from + (to - from) / 3; };
    return ChartRgb(mix(ChartRed(background), ChartRed(limit)),
                    mix(ChartGreen(background), ChartGreen(limit)),
                    mix(ChartBlue(background), ChartBlue(limit)));
}

void DrawTrendBands(const TrendView& view, const TrendBands& bands, ChartCanvas& canvas)
{
    const TrendModel& model = view.Model();
    const int points = model.DataSize();
    const int firstVisible = view.Scroll().firstVisible;
    const int lastVisible = firstVisible + view.Scroll().visibleCount - 1;
    if (points == 0 || view.Scroll().visibleCount <= 0) {
        return;
    }
    for (const TrendBand& band : bands.bands) {
        if (band.channel < 0 || band.channel >= model.ChannelCount() || band.first < 0 ||
            band.end > points || band.first >= band.end) {
            continue;
        }
        const ChartChannel& channel = model.Channel(band.channel);
        if (!channel.visible || band.end - 1 < firstVisible || band.first > lastVisible) {
            continue;
        }
        const bool stacked = model.Appearance().stacked;
        const ChartRect pane = stacked
                                   ? view.Geometry().panes[static_cast<std::size_t>(band.channel)]
                                   : view.Geometry().plot;
        const ChartColor background = stacked ? channel.bkColor : model.Appearance().plotBk;
        // A single sample out still shows: the band is at least two pixels wide.
        const int left = view.SampleToX(std::max(band.first, firstVisible));
        const int right =
            std::max(left + 2, view.SampleToX(std::min(band.end - 1, lastVisible)) + 1);
        canvas.SetClip(pane);
        canvas.FillRect({left, pane.top, right, pane.bottom}, BandShade(band.color, background));
    }
    canvas.ClearClip();
}
