#pragma once

#include "chart/TrendModel.h"
#include "chart/TrendNavigator.h"
#include "chart/TrendView.h"

#include <cstdint>
#include <string_view>

class ChartCanvas;

// The trend chart: up to eight channels of samples against one shared x axis,
// stacked or overlaid, scrolled horizontally, with a read-out row and sample
// selection. It owns its data (TrendModel) and their view (TrendView) and
// offers the chart operations on them: each changes the model, then has the
// view follow and redraw as that operation always has (unless refresh is
// off). Read the state through Model() and View(). The window that shows it
// only forwards its events and paints the image the host keeps. The user's
// zoom, pan and history go through its TrendNavigator; an operation that sets
// the data, the x range or span or a value scale starts the history afresh.
// One thread (the host's) calls it.
class TrendChart
{
public:
    static constexpr int MaxChannels = TrendModel::MaxChannels;
    static constexpr int MaxPoints = TrendModel::MaxPoints;
    static constexpr int ReadoutWidthCount = TrendModel::ReadoutWidthCount;
    static constexpr int NotifyItemChanged = TrendView::NotifyItemChanged;
    static constexpr int ScrollBarHeight = TrendView::ScrollBarHeight;
    using NotifyHandler = TrendView::NotifyHandler;

    TrendChart() = default;
    TrendChart(const TrendChart&) = delete;
    TrendChart& operator=(const TrendChart&) = delete;

    const TrendModel& Model() const { return m_model; }
    const TrendView& View() const { return m_view; }
    const TrendNavigator& Navigator() const { return m_nav; }
    TrendNavigator& Navigator() { return m_nav; }
    void SetListener(ChartListener listener) { m_nav.SetListener(std::move(listener)); }
    void SetHost(ChartHost* host) { m_view.SetHost(host); } // not owned
    void SetNotifyHandler(NotifyHandler handler) { m_view.SetNotifyHandler(std::move(handler)); }

    // Data.
    bool SetDataSize(int nChannels, int nPoints, const int* pTypes = nullptr);
    int SelectChannel(int nChannel) { return m_model.SelectChannel(nChannel); }
    void SetValue(int nIndex, float fValue) { m_model.SetValue(nIndex, fValue); }
    void SetXValue(int nIndex, std::int64_t nX) { m_model.SetXValue(nIndex, nX); }
    void SetTimeFormat(bool bIndexAxis, std::string_view format)
    {
        m_model.SetTimeFormat(bIndexAxis, format);
    }
    // Selects a sample (-1: none), scrolls it into view and centres its value where it lies
    // outside its pane; returns the previous selection.
    int SelectSample(int nIndex);
    void SetBands(TrendBands bands) { m_model.SetBands(std::move(bands)); } // at the next refresh
    // A line of text (UTF-8) shown centred in place of the grid and scales
    // while the chart holds no sample; empty shows the empty axes. At the next
    // refresh.
    void SetEmptyText(std::string text) { m_model.SetEmptyText(std::move(text)); }

    // X axis.
    bool SetXRange(float fMin, float fMax);
    void SetXSpan(int nSpan);
    float SetXGridStep(float fStep);

    // Channels; -1 addresses the x axis where noted. Texts are UTF-8; null leaves a text unchanged.
    void SetChannelName(int nChannel, const char* name, const char* unit); // -1: x axis
    void SetChannelPen(int nWidth, int nStyle) { m_model.SetChannelPen(nWidth, nStyle); }
    ChartColor SetChannelColor(int nChannel, ChartColor color);
    ChartColor SetChannelBkColor(int nChannel, ChartColor color);
    bool SetChannelVisible(int nChannel, bool bShow);
    bool SetYRange(int nChannel, float fMin, float fMax);
    float SetYGridStep(int nChannel, float fStep);
    float SetYMinSpan(int nChannel, float fSpan) { return m_model.SetYMinSpan(nChannel, fSpan); }
    bool SetDefaultYRange(float fMin, float fMax);
    // The shared scale's grid step; a step <= 0 is refused and returns false.
    bool SetDefaultYGridStep(float fStep);
    void SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                       const int* pStyles);
    void ShowLimitLines(int nChannel, bool bFirst, bool bSecond);
    void SetScaleDecimals(int nChannel, int nDecimals);   // -1: x axis
    void SetReadoutDecimals(int nChannel, int nDecimals); // -1: x axis

    // Appearance and modes.
    bool EnableRefresh(bool bOn) { return m_view.EnableRefresh(bOn); }
    bool SetStacked(bool bStacked);
    bool SetDualScale(bool bDual);
    int SetScaleChannel(int nSide, int nChannel);
    bool ShowAxisTitles(bool bShow);
    int SetNodeTagSize(int nRadius);
    ChartColor SetPlotBkColor(ChartColor color);
    // White around the plot and no read-out: the look of a chart on paper.
    ChartColor SetOuterBkColor(ChartColor color);
    bool ShowReadout(bool bShow);
    void SetTextFont(int nCharWidth, int nCharHeight)
    {
        m_view.SetTextFont(nCharWidth, nCharHeight);
    }
    int GetCharHeight() const { return m_view.LabelFont().charHeight; }
    void SetTimeLabelLines(int lines) { m_view.SetTimeLabelLines(lines); }
    void SetReadoutWidths(int nCount, const int* pWidths);
    bool SetFixedReadoutWidths(bool bFixed);
    // Whether a double-click selects a sample and notifies the owner.
    void EnableSampleSelect(bool on) { m_view.EnableSampleSelect(on); }

    // The window shown; showing another is remembered as a zoom step.
    ChartWindow Window() const { return m_view.Window(); }
    void ShowWindow(const ChartWindow& window) { m_nav.Show(window); }
    // The user's cursors (samples; -1: none), as a click and Shift+click set them.
    int FirstCursor() const { return m_view.Cursor().first; }
    int SecondCursor() const { return m_view.Cursor().second; }
    void SetCursors(int first, int second) { m_view.SetCursorMarks(first, second); }
    // Moves the first cursor to a sample and centres the time axis on it (a
    // remembered pan step); nothing for a sample outside the data.
    void CentreOn(int sample);

    // Window events, forwarded by the widget. Coordinates are client pixels.
    void OnSize(int width, int height) { m_view.OnSize(width, height); }
    // A press under way takes the moves; else the cross-hair follows them.
    bool OnMouseMove(int x, int y) { return m_nav.Move(x, y) || m_view.OnMouseMove(x, y); }
    void OnLButtonDown(int x, int y) { OnButtonDown(x, y, ChartButton::Left, ChartNoModifier); }
    void OnButtonDown(int x, int y, ChartButton button, unsigned modifiers);
    ChartGesture OnButtonUp(int x, int y) { return m_nav.Release(x, y); }
    // Beside the plot, or wherever double-clicks select no sample: the whole range.
    void OnLButtonDblClk(int x, int y);
    bool OnWheel(int x, int y, double notches, unsigned modifiers)
    {
        return m_nav.Wheel(x, y, notches, modifiers);
    }
    void OnSetFocus() { m_view.OnSetFocus(); }
    void OnKillFocus() { m_view.OnKillFocus(); }
    void OnHScroll(ChartScrollCode code, int thumbPosition)
    {
        m_view.OnHScroll(code, thumbPosition);
    }
    bool OnKey(ChartKey key, unsigned modifiers = ChartNoModifier);
    void TrackCursor(int x, int y) { m_view.TrackCursor(x, y); }

    // Drawing, also used by the owner's copy of the chart image.
    void Refresh() { m_view.Refresh(); }
    void RedrawImage(const ChartRect* invalidate = nullptr) { m_view.RedrawImage(invalidate); }
    void DrawChart(ChartCanvas& canvas) { m_view.DrawChart(canvas); }
    void ComputeLayout() { m_view.ComputeLayout(); }

private:
    void RefreshIfChanged(bool changed);

    TrendModel m_model;
    TrendView m_view{m_model};
    TrendNavigator m_nav{m_model, m_view};
};
