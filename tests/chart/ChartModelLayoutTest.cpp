// The Data View's chart of every model, as its feed sets it up, drawn on the
// recording canvas: every text inside the window and apart, and every overlaid
// curve readable against a scale column of its own colour.
#include "browser/ChartFeed.h"
#include "browser/RecordBrowser.h"
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "tests/chart/RecordingCanvas.h"
#include "tests/common/RecordFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Each channel swings over a range of its own, so the feed gives each its own scale.
TestRecord SwingingRun(int model)
{
    // 300 samples; each channel swings by the same sine of i / 30 around a centre and by an
    // amplitude of its own, e.g. 21 ± 4 or 650 ± 250.
    TestRecord r = MakeRecord(model, {});
    for (int i = 0; i < 300; ++i) {
        const float s = std::sin(static_cast<float>(i) / 30.0f);
        r.Samples.push_back(Sample(21.0f + 4.0f * s, 55.0f + 10.0f * s, 1013.0f + 5.0f * s,
                                   0.2f + 0.07f * s, 48.0f + 5.0f * s, 1.24f + 0.01f * s,
                                   650.0f + 250.0f * s));
    }
    // The header's record counts are set to the 300 samples pushed above.
    r.Header.Param.TestRec = static_cast<std::uint16_t>(r.Samples.size());
    r.Header.Param.TotalRec = r.Header.Param.TestRec;
    return r;
}

// Sets an edition for one scope and sets English again on destruction, even when a failed
// assertion leaves the test early; copies are deleted so that reset runs once.
class EditionGuard
{
public:
    explicit EditionGuard(Edition edition) { SetEdition(edition); }
    ~EditionGuard() { SetEdition(Edition::English); }
    EditionGuard(const EditionGuard&) = delete;
    EditionGuard& operator=(const EditionGuard&) = delete;
};

// The chart in a recording window, every channel box of the model checked.
struct ModelChart
{
    RecordingHost host;
    TrendChart chart;
    RecordBrowser browser;
    TestRecord record;

    // Sized, set up with the browser's texts, given the record's feed with every channel box
    // checked, then cleared and refreshed, so the canvas holds exactly one full draw.
    ModelChart(int model, int width, bool stacked) : record(SwingingRun(model))
    {
        chart.SetHost(&host);
        chart.OnSize(width, 500);
        SetUpChart(chart, browser.Texts(), 1387620000);
        browser.LoadRecord(&record);
        std::array<bool, kDisplayChannels> boxes{};
        boxes.fill(true);
        ApplyTrendFeed(chart, browser.Feed(), browser.Channels(), boxes, 10);
        chart.SetStacked(stacked);
        host.Clear();
        chart.Refresh();
    }
    // Indices of the channels the feed left visible, in channel order.
    std::vector<int> Visible() const
    {
        std::vector<int> shown;
        for (int c = 0; c < chart.Model().ChannelCount(); ++c) {
            if (chart.Model().Channel(c).visible) {
                shown.push_back(c);
            }
        }
        return shown;
    }
};

// Edges count as inside: a rectangle equal to outer is within it.
bool Within(const ChartRect& inner, const ChartRect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Glyphs do not fill their boxes: neighbouring labels may share two rows.
bool Overlap(const ChartRect& a, const ChartRect& b)
{
    // Overlap widths or heights of zero or less mean the rectangles do not touch.
    const int width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 2;
}

// Formats a rectangle as [left,top right,bottom] for failure messages.
std::string Describe(const ChartRect& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

TEST(ChartModelLayout, EveryTextAndValueBoxLiesInsideTheChartAndApart)
{
    // Every edition, model, width and layout gets a freshly built chart.
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        const EditionGuard guard(edition);
        for (int model = 1; model <= 7; ++model) {
            // 830: the chart's width in a Data View window 1000 px wide.
            for (const int width : {830, 1000, 1600}) {
                for (const bool stacked : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "model " << model << ", " << width << " px, "
                                 << (stacked ? "stacked" : "overlaid")
                                 << (edition == Edition::Chinese ? ", Chinese" : ""));
                    ModelChart view(model, width, stacked);
                    const TrendChart& chart = view.chart;
                    // The window is the chart's client area from its origin.
                    const ChartRect window{0, 0, chart.View().Geometry().clientWidth,
                                           chart.View().Geometry().clientHeight};
                    // The cursor read-out's boxes: the x name and value, then each visible
                    // channel's name and value.
                    std::vector<ChartRect> boxes{chart.View().Cursor().xNameBox,
                                                 chart.View().Cursor().xValueBox};
                    for (const int c : view.Visible()) {
                        boxes.push_back(chart.View().Cursor().nameBoxes[c]);
                        boxes.push_back(chart.View().Cursor().valueBoxes[c]);
                    }
                    for (const ChartRect& box : boxes) {
                        // The outline too, clear of the plot's focus frame.
                        EXPECT_TRUE(Within(box.Inflated(1), window)) << Describe(box);
                        // The box's outline row must stay above the 2-row gap over the plot.
                        EXPECT_LT(box.bottom + 1, chart.View().Geometry().plot.top - 2)
                            << Describe(box);
                    }
                    std::vector<ChartRect> all = boxes;
                    for (const DrawCall& text : view.host.canvas.Of(DrawCall::Text)) {
                        // Texts inside a read-out box are part of that box and are not checked
                        // against it.
                        const bool inBox =
                            std::any_of(boxes.begin(), boxes.end(),
                                        [&](const ChartRect& b) { return Within(text.rect, b); });
                        EXPECT_TRUE(Within(text.rect, window)) << text.text;
                        // A two-line time label draws both lines in one box.
                        const bool again =
                            std::any_of(all.begin(), all.end(),
                                        [&](const ChartRect& r) { return r == text.rect; });
                        // Only new, non-empty texts outside the boxes join the overlap check.
                        if (!inBox && !again && !text.text.empty()) {
                            all.push_back(text.rect);
                        }
                    }
                    // Every pair of boxes and loose texts is compared once.
                    for (std::size_t i = 0; i < all.size(); ++i) {
                        for (std::size_t j = i + 1; j < all.size(); ++j) {
                            EXPECT_FALSE(Overlap(all[i], all[j]))
                                << Describe(all[i]) << " " << Describe(all[j]);
                        }
                    }
                }
            }
        }
    }
}

// A column of scale labels beside the plot, keyed by the edge its labels align to.
struct Column
{
    // True for a column right of the plot.
    bool rightSide = false;
    // The x all labels in the column share: their left edge on the right side, their right edge on
    // the left side.
    int anchor = 0;
    std::vector<DrawCall> labels;
};

// Groups the texts beside the plot into columns by side and shared edge; the map orders them
// left-side first and then by that edge.
std::vector<Column> ScaleColumns(const RecordingCanvas& canvas, const ChartRect& plot)
{
    std::map<std::pair<bool, int>, Column> columns;
    for (const DrawCall& text : canvas.Of(DrawCall::Text)) {
        // Texts more than 8 rows beyond the plot's top or bottom are skipped.
        if (text.rect.bottom > plot.bottom + 8 || text.rect.top < plot.top - 8) {
            continue; // the time axis and the read-out
        }
        const bool right = text.rect.left >= plot.right;
        // A text left of the plot's right edge that reaches past its left edge lies over the plot,
        // not beside it.
        if (!right && text.rect.right > plot.left) {
            continue;
        }
        const int anchor = right ? text.rect.left : text.rect.right;
        Column& column = columns[{right, anchor}];
        column.rightSide = right;
        column.anchor = anchor;
        column.labels.push_back(text);
    }
    std::vector<Column> out;
    for (auto& [key, column] : columns) {
        out.push_back(std::move(column));
    }
    return out;
}

// A column speaks for a colour when its labels are drawn in it or a stripe of it runs
// between the column and the plot.
bool ColumnShows(const Column& column, ChartColor color, const RecordingCanvas& canvas,
                 const ChartRect& plot)
{
    // Only the first label's colour is compared.
    if (column.labels.front().color == color) {
        return true;
    }
    for (const DrawCall& fill : canvas.Of(DrawCall::Fill)) {
        // A stripe must be at least half the plot's height; shorter fills of the colour do not
        // count.
        if (fill.color != color || fill.rect.Height() < plot.Height() / 2) {
            continue;
        }
        const bool between = column.rightSide
                                 ? fill.rect.left > plot.right && fill.rect.right <= column.anchor
                                 : fill.rect.right < plot.left && fill.rect.left >= column.anchor;
        if (between) {
            return true;
        }
    }
    return false;
}

TEST(ChartModelLayout, EveryOverlaidCurveHasAScaleColumnInItsColourThatReadsIt)
{
    for (const int width : {1000, 1600}) {
        SCOPED_TRACE(width);
        ModelChart view(DeviceLQ4720, width, false);
        const TrendChart& chart = view.chart;
        // All 7 channels of this model are visible.
        ASSERT_EQ(view.Visible().size(), 7u);
        const auto columns = ScaleColumns(view.host.canvas, chart.View().Geometry().plot);
        for (const int c : view.Visible()) {
            const ChartChannel& channel = chart.Model().Channel(c);
            SCOPED_TRACE(channel.name);
            // The curve's lowest and highest values over all samples, which a matching column must
            // cover.
            float low = chart.View().GetValue(c, 0);
            float high = low;
            for (int i = 0; i < chart.Model().DataSize(); ++i) {
                low = std::min(low, chart.View().GetValue(c, i));
                high = std::max(high, chart.View().GetValue(c, i));
            }
            bool found = false;
            for (const Column& column : columns) {
                if (!ColumnShows(column, channel.color, view.host.canvas,
                                 chart.View().Geometry().plot)) {
                    continue;
                }
                float first = INFINITY;
                float last = -INFINITY;
                bool rowsMatch = true;
                for (const DrawCall& label : column.labels) {
                    // Each label's text is parsed back to the number it shows.
                    const float value = std::strtof(label.text.c_str(), nullptr);
                    first = std::min(first, value);
                    last = std::max(last, value);
                    // A label centred on its row names the value the curve draws there.
                    if ((label.align & AlignVCenter) != 0) {
                        // A vertically centred label's middle row is its top plus half the
                        // character height.
                        const int row = label.rect.top + chart.GetCharHeight() / 2;
                        rowsMatch = rowsMatch && row == chart.View().ValueToY(c, value);
                    }
                }
                // Labels sit on grid lines: the outermost lie within a step of the curve's ends.
                const float step = channel.yGridStep;
                // A column counts once its centred labels sit on the right rows and its outermost
                // values reach within one step of the curve's ends.
                found = found || (rowsMatch && first <= low + step && last >= high - step);
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(ChartModelLayout, TheCursorAndHitsFollowThePlotNarrowedByScaleColumns)
{
    ModelChart view(DeviceLQ4720, 1000, false);
    TrendChart& chart = view.chart;
    const ChartRect plot = chart.View().Geometry().plot;
    // The plot ends short of the client's right edge by more than 120 pixels.
    ASSERT_LT(plot.right,
              chart.View().Geometry().clientWidth - 3 * 40); // three extra columns on the right
    const int y = plot.top + 20;
    struct Case
    {
        const char* what;
        int x;
        int sample; // -1: no hit
    };
    // Index of the last sample in the visible window.
    const int last = chart.View().Scroll().firstVisible + chart.View().Scroll().visibleCount - 1;
    const Case cases[] = {
        {"the plot's first column", plot.left, chart.View().Scroll().firstVisible},
        {"the plot's last column", plot.right - 1, last},
        {"a scale column right of the plot", plot.right + 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chart.View().HitTest(c.x, y).sample, c.sample);
    }
    // The last visible sample maps to a column inside the plot.
    EXPECT_LT(chart.View().SampleToX(last), plot.right);

    // Zoomed in and scrolled, the read-out shows the sample under the plot's last column.
    chart.SetXSpan(chart.Model().XAxis().span / 4);
    chart.OnHScroll(ChartScrollCode::PageRight, 0);
    // Tracking at the plot's last column sets the cursor to the last visible sample.
    chart.TrackCursor(chart.View().Geometry().plot.right - 1, y);
    const int shownLast =
        chart.View().Scroll().firstVisible + chart.View().Scroll().visibleCount - 1;
    EXPECT_GT(chart.View().Scroll().firstVisible, 0);
    EXPECT_EQ(chart.View().Cursor().sample, shownLast);
    // Channel 0's read-out starts with its value at that sample, formatted with one decimal.
    const std::string value = FormatFixed(chart.View().GetValue(0, shownLast), 1);
    EXPECT_EQ(chart.View().Cursor().texts[0].substr(0, value.size()), value);
}

} // namespace
