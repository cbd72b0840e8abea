// The window shown, the user's two cursors and the rubber band.
#include "canvas/ChartCanvas.h"
#include "canvas/ChartContrast.h"
#include "chart/ChartDrawingScope.h"
#include "chart/ChartText.h"
#include "chart/TrendView.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Two times, their distance and a value pair with its difference need more
// room than one sample's read-out.
constexpr std::size_t PairChars = 96;

// Signed h:mm:ss text for a count of seconds: -3725 gives "-1:02:05", 0 gives "+0:00:00", and
// hours do not wrap, so 90000 gives "+25:00:00".
std::string Duration(std::int64_t seconds)
{
    const std::int64_t s = std::llabs(seconds);
    return FormatPrintf("%s%lld:%02d:%02d", seconds < 0 ? "-" : "+",
                        static_cast<long long>(s / 3600), static_cast<int>(s / 60 % 60),
                        static_cast<int>(s % 60));
}

// Adds "+" unless the formatted text already starts with '-', so a difference always shows a sign:
// 0.5 at one decimal gives "+0.5".
std::string Signed(double value, int decimals)
{
    const std::string text = FormatFixed(value, decimals);
    return text.starts_with('-') ? text : "+" + text;
}

} // namespace

// Writes the window's span, grid steps and ranges into the model, then places the view and
// rebuilds the bar, the visible samples, the layout and the image. The span goes in first because
// ClampLeft reads it back from the model.
void TrendView::ApplyWindow(const ChartWindow& window)
{
    m_model.SetXWindowSpan(window.span);
    m_model.SetXGridStep(window.xGridStep);
    // Only ChannelCount entries of the array are read; any later entries are ignored.
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartRange& range = window.channels[static_cast<std::size_t>(c)];
        m_model.SetYRange(c, range.minimum, range.maximum);
        m_model.SetYGridStep(c, range.step);
    }
    m_model.SetDefaultYRange(window.shared.minimum, window.shared.maximum);
    m_model.SetDefaultYGridStep(window.shared.step);

    // The bar is told the new place first, so that it keeps the fraction.
    m_bViewAtStart = false;
    const double left = ClampLeft(window.left, m_model.XAxis().span, XLimitsOf(m_model));
    m_scroll.position = left;
    // The thumb is set in scaled units from the clamped left, before UpdateScrollBar compares the
    // two.
    m_scroll.bar.position = TruncToPixel(left / static_cast<double>(ScrollScale()));
    UpdateScrollBar();
    UpdateVisibleWindow();
    ComputeLayout();
    RedrawImage(nullptr);
}

// A negative index, or an empty data set, clears a cursor to -1, and an index past the end moves
// to the last sample: 250 with 100 samples becomes 99. The read-out sample follows the first
// cursor.
void TrendView::SetCursorMarks(int first, int second)
{
    const int last = m_model.DataSize() - 1;
    m_cursor.first = first < 0 || last < 0 ? -1 : std::min(first, last);
    m_cursor.second = second < 0 || last < 0 ? -1 : std::min(second, last);
    if (m_cursor.first >= 0) {
        m_cursor.sample = m_cursor.first;
    }
    RedrawImage(nullptr);
}

// Because the band is drawn with XOR, a second call with the same rectangle erases it. A null
// band, or a scope that gives no canvas, draws nothing.
void TrendView::XorBand(const ChartRect* band)
{
    if (band == nullptr) {
        return;
    }
    ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
    if (ChartCanvas* canvas = scope.Canvas()) {
        const ChartPoint corners[] = {{band->left, band->top},
                                      {band->right, band->top},
                                      {band->right, band->bottom},
                                      {band->left, band->bottom}};
        for (std::size_t i = 0; i < 4; ++i) {
            canvas->XorLine(corners[i], corners[(i + 1) % 4], ChartRgb(255, 255, 255));
        }
        m_host->Invalidate(nullptr);
    }
}

// Builds "a | b | difference" texts for x and for each visible channel, each cut by FitText to
// PairChars + 1. FormatReadout calls this only when both cursors lie inside the data. On an index
// axis the difference is the Duration between the two samples' times; otherwise it is the signed x
// difference with its unit.
void TrendView::FormatCursorPair()
{
    const int a = m_cursor.first;
    const int b = m_cursor.second;
    const ChartXAxis& x = m_model.XAxis();
    if (x.indexAxis) {
        m_cursor.xText = m_model.FormatTime(m_model.XValue(a)) + " | " +
                         m_model.FormatTime(m_model.XValue(b)) + " | \xce\x94t " +
                         Duration(m_model.XValue(b) - m_model.XValue(a));
    } else {
        const auto xa = static_cast<double>(m_model.SampleX(a, false));
        const auto xb = static_cast<double>(m_model.SampleX(b, false));
        m_cursor.xText = FormatFixed(xa, x.readoutDecimals) + " | " +
                         FormatFixed(xb, x.readoutDecimals) + " | \xce\x94 " +
                         Signed(xb - xa, x.readoutDecimals) + " " + x.unit;
    }
    m_cursor.xText = FitText(m_cursor.xText, PairChars + 1);
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        const ChartChannel& channel = Channel(c);
        if (!channel.visible) {
            continue;
        }
        // The stored values: a cursor may lie outside the window.
        const double va = m_model.StoredValue(c, a);
        const double vb = m_model.StoredValue(c, b);
        const int d = channel.readoutDecimals;
        m_cursor.texts[static_cast<std::size_t>(c)] =
            FitText(FormatFixed(va, d) + " | " + FormatFixed(vb, d) + " | \xce\x94 " +
                        Signed(vb - va, d) + " " + channel.unit,
                    PairChars + 1);
    }
}

// Marks each cursor as a vertical line across the curve area, solid for the first and dashed for
// the second. The colour is white or black, whichever contrasts more with the plot background.
void TrendView::DrawCursorMarks(ChartCanvas& canvas)
{
    if (m_cursor.first < 0 && m_cursor.second < 0) {
        return;
    }
    const ChartColor background = m_model.Appearance().plotBk;
    const ChartColor black = ChartRgb(0, 0, 0);
    const ChartColor white = ChartRgb(255, 255, 255);
    const ChartColor color =
        ChartContrast(white, background) >= ChartContrast(black, background) ? white : black;
    const int firstVisible = m_scroll.firstVisible;
    const int lastVisible = m_scroll.firstVisible + m_scroll.visibleCount - 1;
    const int bottom = m_geo.plot.top + m_geo.plotHeight;
    auto mark = [&](int sample, ChartPenStyle style) {
        // Only samples in the visible run get a line: firstVisible 40 with visibleCount 20 draws
        // cursors 40 to 59.
        if (sample < firstVisible || sample > lastVisible) {
            return;
        }
        const int x = SampleToX(sample);
        canvas.Line({x, m_geo.plot.top}, {x, bottom}, ChartPen{color, 1, style});
    };
    mark(m_cursor.first, ChartPenStyle::Solid);
    mark(m_cursor.second, ChartPenStyle::Dash);
}
