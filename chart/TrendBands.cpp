/*
 * Shades the stretches of samples marked as bands. BandShade starts from a tint a third of the way
 * from the background to the limit colour. It then lightens or darkens that tint in steps while a
 * curve would keep too little contrast on it. BandShadeIn decides which background and which
 * curves count, and DrawTrendBands clips each visible band to its pane and fills it.
 */
#include "chart/TrendBands.h"

#include "canvas/ChartCanvas.h"
#include "canvas/ChartContrast.h"
#include "chart/TrendView.h"

#include <algorithm>
#include <vector>

namespace {

// `from` moved `part` of the way to `to`, rounded to the nearest channel value.
ChartColor Mix(ChartColor from, ChartColor to, int part, int parts)
{
    auto mix = [part, parts](int a, int b) {
        // Example: from 100 to 255 at part 1 of 20 gives 100 + (310 + 20) / 40 = 108.
        return a + ((b - a) * part * 2 + parts) / (2 * parts);
    };
    return ChartRgb(mix(ChartRed(from), ChartRed(to)), mix(ChartGreen(from), ChartGreen(to)),
                    mix(ChartBlue(from), ChartBlue(to)));
}

double WeakestContrast(ChartColor shade, std::span<const ChartColor> curves)
{
    // 21 is the starting value, so an empty list of curves returns 21.
    double weakest = 21.0;
    for (const ChartColor curve : curves) {
        weakest = std::min(weakest, ChartContrast(shade, curve));
    }
    return weakest;
}

} // namespace

ChartColor BandShade(ChartColor limit, ChartColor background, std::span<const ChartColor> curves)
{
    // For example, background 0 and limit 200 give a channel value of 66.
    auto third = [](int from, int to) { return from + (to - from) / 3; };
    const ChartColor tint = ChartRgb(third(ChartRed(background), ChartRed(limit)),
                                     third(ChartGreen(background), ChartGreen(limit)),
                                     third(ChartBlue(background), ChartBlue(limit)));
    ChartColor best = tint;
    double bestContrast = WeakestContrast(tint, curves);
    // A dark curve on a dark plot (the temperature's dark red on black) would
    // vanish into a dark tint: such a band turns light instead. It stops short
    // of white and black, so the limit's hue still tells which limit it marks.
    constexpr int kSteps = 20;
    constexpr int kLastStep = 17;
    // Each step tries white before black and keeps whichever shade raises the weakest contrast.
    // Once the threshold is met, the inner break and the outer condition both end the search. Step
    // 17 of 20 is the farthest, 85% of the way.
    for (int step = 1; step <= kLastStep && bestContrast < kBandCurveContrast; ++step) {
        for (const ChartColor end : {ChartRgb(255, 255, 255), ChartRgb(0, 0, 0)}) {
            const ChartColor shade = Mix(tint, end, step, kSteps);
            const double contrast = WeakestContrast(shade, curves);
            if (contrast > bestContrast) {
                best = shade;
                bestContrast = contrast;
                if (contrast >= kBandCurveContrast) {
                    break;
                }
            }
        }
    }
    return best;
}

ChartColor BandShadeIn(const TrendView& view, const TrendBand& band)
{
    const TrendModel& model = view.Model();
    std::vector<ChartColor> curves;
    ChartColor background = model.Appearance().plotBk;
    // In stacked mode only the band's own curve counts, against its pane background; otherwise
    // every visible curve counts, against the plot background.
    if (model.Appearance().stacked) {
        const ChartChannel& channel = model.Channel(band.channel);
        background = channel.bkColor;
        curves.push_back(channel.color);
    } else {
        for (int c = 0; c < model.ChannelCount(); ++c) {
            if (model.Channel(c).visible) {
                curves.push_back(model.Channel(c).color);
            }
        }
    }
    return BandShade(band.color, background, curves);
}

void DrawTrendBands(const TrendView& view, const TrendBands& bands, ChartCanvas& canvas)
{
    const TrendModel& model = view.Model();
    const int points = model.DataSize();
    const int firstVisible = view.Scroll().firstVisible;
    // `band.end` is exclusive, while `lastVisible` is inclusive. For example, first 10 with count
    // 50 gives 59.
    const int lastVisible = firstVisible + view.Scroll().visibleCount - 1;
    if (points == 0 || view.Scroll().visibleCount <= 0) {
        return;
    }
    for (const TrendBand& band : bands.bands) {
        // Bands naming no existing channel, starting below 0, ending past the data, or holding no
        // samples are skipped.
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
        // A single sample out still shows: the band is at least two pixels wide.
        const int left = view.SampleToX(std::max(band.first, firstVisible));
        // Example: a band from 55 to 70 on that view fills from SampleToX(55) up to SampleToX(59)
        // + 1.
        const int right =
            std::max(left + 2, view.SampleToX(std::min(band.end - 1, lastVisible)) + 1);
        // The clip keeps the fill inside its pane; it is cleared once after all bands are drawn.
        canvas.SetClip(pane);
        canvas.FillRect({left, pane.top, right, pane.bottom}, BandShadeIn(view, band));
    }
    canvas.ClearClip();
}
