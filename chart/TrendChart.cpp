// The chart operations: each changes the model, then redraws as it always has.
#include "chart/TrendChart.h"

// Shared tail of the setters below. The model reports whether anything changed, and the view
// redraws only then, so setting a value it already holds costs no repaint.
void TrendChart::RefreshIfChanged(bool changed)
{
    if (changed) {
        m_view.Refresh();
    }
}

// If the model refuses the size, the view and the history stay as they were. On success the view
// drops what it derived from the old data, and the navigator's zoom and pan history starts afresh,
// because windows recorded against the old samples no longer apply.
bool TrendChart::SetDataSize(int nChannels, int nPoints, const int* pTypes)
{
    if (!m_model.SetDataSize(nChannels, nPoints, pTypes)) {
        return false;
    }
    m_view.DataReset();
    m_nav.Reset();
    return true;
}

// Keeps the second cursor and moves the first to the sample, then centres the window on it. For
// example, span 100 with the sample at x 500 gives left 450, and ClampLeft pulls that back inside
// the model's x limits. Showing it through m_nav records it as a history step.
void TrendChart::CentreOn(int sample)
{
    if (sample < 0 || sample >= m_model.DataSize()) {
        return;
    }
    m_view.SetCursorMarks(sample, m_view.Cursor().second);
    ChartWindow window = m_view.Window();
    window.left = ClampLeft(static_cast<double>(m_model.SampleX(sample, false)) - window.span / 2,
                            window.span, XLimitsOf(m_model));
    m_nav.Show(window);
}

// Left presses reach the view first for its cursor handling. Every button, left included, then
// goes to the navigator.
void TrendChart::OnButtonDown(int x, int y, ChartButton button, unsigned modifiers)
{
    if (button == ChartButton::Left) {
        m_view.OnLButtonDown(x, y);
    }
    m_nav.Press(x, y, button, modifiers);
}

// The navigator gets first claim on the double-click and is told whether sample selection is on.
// The view handles it only when the navigator returns false.
void TrendChart::OnLButtonDblClk(int x, int y)
{
    if (!m_nav.DoubleClick(x, y, m_view.SampleSelect())) {
        m_view.OnLButtonDblClk(x, y);
    }
}

// Zoom, history and whole-range keys go straight to the navigator. ZoomIn passes the reciprocal of
// the step, so it scales the window the opposite way to ZoomOut. Every other key goes to the view,
// wrapped so the navigator sees any cursor change the key makes.
bool TrendChart::OnKey(ChartKey key, unsigned modifiers)
{
    switch (key) {
    case ChartKey::ZoomIn:
        return m_nav.ZoomAtCursor(1.0 / ChartZoomStep);
    case ChartKey::ZoomOut:
        return m_nav.ZoomAtCursor(ChartZoomStep);
    case ChartKey::Back:
        return m_nav.Back();
    case ChartKey::Forward:
        return m_nav.Forward();
    case ChartKey::WholeRange:
        return m_nav.Home();
    default:
        return m_nav.WatchingCursors([&] { return m_view.OnKey(key, modifiers); });
    }
}

// The model records the selection first, so ShowSelection works from the new index.
int TrendChart::SelectSample(int nIndex)
{
    const int previous = m_model.SelectSample(nIndex);
    m_view.ShowSelection();
    return previous;
}

// A range the model refuses leaves the history and the axis untouched. An accepted one resets the
// history before the view lays out the x axis again.
bool TrendChart::SetXRange(float fMin, float fMax)
{
    if (!m_model.SetXRange(fMin, fMax)) {
        return false;
    }
    m_nav.Reset();
    m_view.XAxisChanged();
    return true;
}

// Has no refusal path, so the history reset and the axis update happen on every call.
void TrendChart::SetXSpan(int nSpan)
{
    m_model.SetXSpan(nSpan);
    m_nav.Reset();
    m_view.XAxisChanged();
}

// Redraws even when the step is unchanged.
float TrendChart::SetXGridStep(float fStep)
{
    const float previous = m_model.SetXGridStep(fStep);
    m_view.Refresh();
    return previous;
}

void TrendChart::SetChannelName(int nChannel, const char* name, const char* unit)
{
    RefreshIfChanged(m_model.SetChannelName(nChannel, name, unit));
}

ChartColor TrendChart::SetChannelColor(int nChannel, ChartColor color)
{
    const ChartColor previous = m_model.SetChannelColor(nChannel, color);
    // Redraws only for an index inside the channel table and a real change. The model's return for
    // an index outside the table is never compared.
    RefreshIfChanged(nChannel >= 0 && nChannel < MaxChannels && previous != color);
    return previous;
}

ChartColor TrendChart::SetChannelBkColor(int nChannel, ChartColor color)
{
    const ChartColor previous = m_model.SetChannelBkColor(nChannel, color);
    RefreshIfChanged(nChannel >= 0 && nChannel < MaxChannels && previous != color);
    return previous;
}

bool TrendChart::SetChannelVisible(int nChannel, bool bShow)
{
    const bool previous = m_model.SetChannelVisible(nChannel, bShow);
    // Redraws for any existing channel, even one already in the requested state.
    RefreshIfChanged(m_model.IsChannel(nChannel));
    return previous;
}

// A new value scale makes recorded windows stale, so the history resets before the redraw. A
// refused range does neither.
bool TrendChart::SetYRange(int nChannel, float fMin, float fMax)
{
    const bool done = m_model.SetYRange(nChannel, fMin, fMax);
    if (done) {
        m_nav.Reset();
    }
    RefreshIfChanged(done);
    return done;
}

float TrendChart::SetYGridStep(int nChannel, float fStep)
{
    const float previous = m_model.SetYGridStep(nChannel, fStep);
    // The history resets and the chart redraws for any existing channel, even when the step is
    // unchanged.
    if (m_model.IsChannel(nChannel)) {
        m_nav.Reset();
    }
    RefreshIfChanged(m_model.IsChannel(nChannel));
    return previous;
}

bool TrendChart::SetDefaultYRange(float fMin, float fMax)
{
    const bool done = m_model.SetDefaultYRange(fMin, fMax);
    if (done) {
        m_nav.Reset();
    }
    RefreshIfChanged(done);
    return done;
}

bool TrendChart::SetDefaultYGridStep(float fStep)
{
    const bool done = m_model.SetDefaultYGridStep(fStep);
    if (done) {
        m_nav.Reset();
    }
    RefreshIfChanged(done);
    return done;
}

void TrendChart::SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                               const int* pStyles)
{
    RefreshIfChanged(m_model.SetLimitLines(nChannel, pValues, pColors, pStyles));
}

void TrendChart::ShowLimitLines(int nChannel, bool bFirst, bool bSecond)
{
    RefreshIfChanged(m_model.ShowLimitLines(nChannel, bFirst, bSecond));
}

void TrendChart::SetScaleDecimals(int nChannel, int nDecimals)
{
    RefreshIfChanged(m_model.SetScaleDecimals(nChannel, nDecimals));
}

void TrendChart::SetReadoutDecimals(int nChannel, int nDecimals)
{
    RefreshIfChanged(m_model.SetReadoutDecimals(nChannel, nDecimals));
}

bool TrendChart::SetStacked(bool bStacked)
{
    const bool previous = m_model.SetStacked(bStacked);
    RefreshIfChanged(previous != bStacked);
    return previous;
}

bool TrendChart::SetDualScale(bool bDual)
{
    const bool previous = m_model.SetDualScale(bDual);
    RefreshIfChanged(previous != bDual);
    return previous;
}

int TrendChart::SetScaleChannel(int nSide, int nChannel)
{
    const int previous = m_model.SetScaleChannel(nSide, nChannel);
    // Compares with the side the model now holds: nSide <= 0 reads side 0, and any positive value
    // reads side 1.
    RefreshIfChanged(previous != m_model.Appearance().scaleChannel[nSide <= 0 ? 0 : 1]);
    return previous;
}

bool TrendChart::ShowAxisTitles(bool bShow)
{
    const bool previous = m_model.ShowAxisTitles(bShow);
    RefreshIfChanged(previous != bShow);
    return previous;
}

int TrendChart::SetNodeTagSize(int nRadius)
{
    const int previous = m_model.SetNodeTagSize(nRadius);
    // Reads back the stored size rather than comparing with nRadius, so a radius the model adjusts
    // on storing is compared as it was kept.
    RefreshIfChanged(previous != m_model.Appearance().nodeTag);
    return previous;
}

ChartColor TrendChart::SetPlotBkColor(ChartColor color)
{
    const ChartColor previous = m_model.SetPlotBkColor(color);
    RefreshIfChanged(previous != color);
    return previous;
}

ChartColor TrendChart::SetOuterBkColor(ChartColor color)
{
    const ChartColor previous = m_model.SetOuterBkColor(color);
    RefreshIfChanged(previous != color);
    return previous;
}

bool TrendChart::ShowReadout(bool bShow)
{
    const bool previous = m_model.ShowReadout(bShow);
    RefreshIfChanged(previous != bShow);
    return previous;
}

void TrendChart::SetReadoutWidths(int nCount, const int* pWidths)
{
    // Redraws on every call, whatever the model kept.
    m_model.SetReadoutWidths(nCount, pWidths);
    m_view.Refresh();
}

bool TrendChart::SetFixedReadoutWidths(bool bFixed)
{
    const bool previous = m_model.SetFixedReadoutWidths(bFixed);
    m_view.Refresh();
    return previous;
}
