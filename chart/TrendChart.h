#pragma once

#include "canvas/ChartTypes.h"
#include "chart/ChartHost.h"
#include "chart/TrendBands.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ChartCanvas;

// Element types of a channel's values.
enum ChartValueType : int
{
    ChartTypeNone = 0,  // one byte, reads as 0
    ChartTypeInt16 = 1, //
    ChartTypeInt32 = 2, //
    ChartTypeFloat = 3, //
    ChartTypeWide = 4,  // eight bytes, reads as 0
};

struct ChartLimitLine
{
    bool shown = false;
    float value = 0.0f;
    ChartColor color = ChartRgb(0, 0, 0);
    int style = 0;
};

struct ChartChannel
{
    ChartRect pane;
    ChartColor color = 0;
    ChartColor bkColor = ChartRgb(255, 255, 255);
    int penWidth = 1;
    int penStyle = 0;
    int type = ChartTypeInt16;
    std::vector<unsigned char> values; // (capacity + 2) elements; empty when not allocated
    float yMin = -200.0f;
    float yMax = 200.0f;
    float yGridStep = 20.0f;
    int yLabelInterval = 1;
    bool visible = false;
    std::string name; // at most 10 characters
    std::string unit; // at most 8 characters
    ChartRect readoutNameBox;
    ChartRect readoutValueBox;
    int readoutDecimals = 0;
    float yMinSpan = 1.0f;
    std::array<ChartLimitLine, 2> limits;
    int scaleDecimals = 0;

    bool Allocated() const { return !values.empty(); }
};

// Result of a hit test: the sample under a point and where the cursor snaps to.
struct ChartHit
{
    int sample = -1;
    int channel = -1;
    ChartPoint snap{-1, -1};
};

// Scroll-bar requests, as the window system reports them.
enum class ChartScrollCode
{
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbTrack,
    ThumbPosition,
    Left,
    Right,
    EndScroll
};

// Keys the chart acts on when it has the keyboard focus.
enum class ChartKey
{
    Left,     // the cursor one sample back
    Right,    // one sample on
    PageUp,   // one screen back
    PageDown, // one screen on
    Home,     // the first sample
    End       // the last sample
};

// The trend chart: up to eight channels of samples against one shared x axis,
// stacked or overlaid, scrolled horizontally, with a read-out row and sample
// selection. All logic and drawing live here; the window that shows it only
// forwards its events and paints the image the host keeps.
class TrendChart
{
public:
    static constexpr int MaxChannels = 8;
    static constexpr int MaxPoints = 65536;
    static constexpr int ReadoutWidthCount = MaxChannels + 1;
    static constexpr int NotifyItemChanged = -101;
    static constexpr int ScrollBarHeight = 16;

    // Called with (channel, sample, code) when a double-click selects a sample; returns the owner's
    // answer.
    using NotifyHandler = std::function<int(int channel, int sample, int code)>;

    TrendChart();
    TrendChart(const TrendChart&) = delete;
    TrendChart& operator=(const TrendChart&) = delete;

    void SetHost(ChartHost* host) { m_host = host; }
    void SetNotifyHandler(NotifyHandler handler) { m_notify = std::move(handler); }

    // Data.
    bool SetDataSize(int nChannels, int nPoints, const int* pTypes = nullptr);
    int SelectChannel(int nChannel);
    void SetValue(int nIndex, float fValue);
    void SetXValue(int nIndex, std::int64_t nX); // seconds since 1970 on a time axis
    void SetTimeFormat(bool bIndexAxis, std::string_view format);

    // X axis.
    bool SetXRange(float fMin, float fMax);
    void SetXSpan(int nSpan);
    float SetXGridStep(float fStep);

    // Channels; -1 addresses the x axis where noted. Texts are UTF-8; null leaves a text unchanged.
    void SetChannelName(int nChannel, const char* name, const char* unit); // -1: x axis
    void SetChannelPen(int nWidth, int nStyle);                            // selected channel
    ChartColor SetChannelColor(int nChannel, ChartColor color);
    ChartColor SetChannelBkColor(int nChannel, ChartColor color);
    bool SetChannelVisible(int nChannel, bool bShow);
    bool SetYRange(int nChannel, float fMin, float fMax);
    float SetYGridStep(int nChannel, float fStep);
    float SetYMinSpan(int nChannel, float fSpan);
    bool SetDefaultYRange(float fMin, float fMax);
    // The shared scale's grid step; a step <= 0 is refused and returns false.
    bool SetDefaultYGridStep(float fStep);
    void SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                       const int* pStyles);
    void ShowLimitLines(int nChannel, bool bFirst, bool bSecond);
    void SetScaleDecimals(int nChannel, int nDecimals);   // -1: x axis
    void SetReadoutDecimals(int nChannel, int nDecimals); // -1: x axis

    // Appearance and modes.
    bool EnableRefresh(bool bOn);
    bool SetStacked(bool bStacked);
    bool SetDualScale(bool bDual);
    int SetScaleChannel(int nSide, int nChannel);
    bool ShowAxisTitles(bool bShow);
    int SetNodeTagSize(int nRadius);
    ChartColor SetPlotBkColor(ChartColor color);
    void SetTextFont(int nCharWidth, int nCharHeight);
    void SetReadoutWidths(int nCount, const int* pWidths);
    bool SetFixedReadoutWidths(bool bFixed);
    int SelectSample(int nIndex);
    int GetCharHeight() const { return m_labelFont.charHeight; }

    // Written directly by the owner; they take effect at the next refresh.
    TrendBands m_bands; // excursion shading, drawn under the grid and the curves
    int m_nBottomMargin;
    int m_nTimeLabelLines = 1;
    bool m_bSampleSelect = false;

    // Window events, forwarded by the widget. Coordinates are client pixels.
    void OnSize(int width, int height);
    bool OnMouseMove(int x, int y); // false: ignored (chart too small or empty)
    void OnLButtonDown(int x, int y);
    void OnLButtonDblClk(int x, int y);
    void OnSetFocus();
    void OnKillFocus();
    void OnHScroll(ChartScrollCode code, int thumbPosition);
    // Moves the cursor, scrolling so it stays on screen, and shows its read-out and
    // cross-hair. False when there is nothing to move over.
    bool OnKey(ChartKey key);

    // Drawing and mapping, also used by the owner's copy of the chart image.
    void Refresh();
    void RedrawImage(const ChartRect* invalidate = nullptr);
    void DrawChart(ChartCanvas& canvas);
    void ComputeLayout();
    void UpdateScrollBar();
    void UpdateVisibleWindow();
    bool IsScrollNeeded() const;
    bool ScrollBy(int delta);
    float XPixelsPerUnit() const;
    float YPixelsPerUnit(int nChannel) const;
    int ValueToY(int nChannel, float value) const;
    int ValueToYClamped(int nChannel, int nSample) const;
    int SampleToX(int nIndex) const;
    float GetValue(int nChannel, int nIndex) const;
    std::int64_t GetSampleX(int nIndex, bool bForLabel) const;
    int HitChannel(int x, int y) const;
    int HitSample(int x, int* snapX = nullptr) const;
    ChartHit HitTest(int x, int y) const;
    void TrackCursor(int x, int y);
    std::string FormatTime(std::int64_t t) const;

    // State, for the owner and for tests.
    int DataSize() const { return m_nPoints; }
    int Capacity() const { return m_nCapacity; }
    int ChannelCount() const { return m_nChannels; }
    int SelectedChannel() const { return m_nSelChannel; }
    std::int64_t XValue(int nIndex) const;
    const ChartChannel& Channel(int nChannel) const
    {
        return m_channels.at(static_cast<std::size_t>(nChannel));
    }
    float XMin() const { return m_xMin; }
    float XMax() const { return m_xMax; }
    int Span() const { return m_nSpan; }
    int ScrollPos() const { return m_nScrollPos; }
    int ScrollLineStep() const { return m_nLineStep; }
    float ScrollScale() const { return m_scrollScale; }
    float XGridStep() const { return m_xGridStep; }
    bool IndexAxis() const { return m_bIndexAxis; }
    const std::string& TimeFormat() const { return m_timeFormat; }
    const std::string& XName() const { return m_xName; }
    const std::string& XUnit() const { return m_xUnit; }
    int XScaleDecimals() const { return m_nXScaleDecimals; }
    int XReadoutDecimals() const { return m_nXReadoutDecimals; }
    int FirstVisible() const { return m_nFirstVisible; }
    int VisibleCount() const { return m_nVisibleCount; }
    int VisibleChannels() const { return m_nVisibleChannels; }
    const ChartRect& PlotRect() const { return m_plot; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }
    int LeftMargin() const { return m_nLeftMargin; }
    int RightMargin() const { return m_nRightMargin; }
    int TopMargin() const { return m_nTopMargin; }
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    bool Stacked() const { return m_bStacked; }
    bool DualScale() const { return m_bDualScale; }
    int ScaleChannel(int nSide) const { return m_scaleChannel[nSide == 0 ? 0 : 1]; }
    bool AxisTitles() const { return m_bAxisTitles; }
    bool RefreshEnabled() const { return m_bRefresh; }
    int NodeTagSize() const { return m_nNodeTag; }
    ChartColor PlotBkColor() const { return m_plotBk; }
    float DefaultYMin() const { return m_defYMin; }
    float DefaultYMax() const { return m_defYMax; }
    float DefaultYStep() const { return m_defYStep; }
    const std::array<int, ReadoutWidthCount>& ReadoutWidths() const { return m_readoutWidths; }
    bool FixedReadoutWidths() const { return m_bFixedWidths; }
    const std::string& ReadoutXText() const { return m_readoutXText; }
    const std::string& ReadoutText(int nChannel) const
    {
        return m_readoutTexts.at(static_cast<std::size_t>(nChannel));
    }
    const ChartRect& ReadoutXNameBox() const { return m_xNameBox; }
    const ChartRect& ReadoutXValueBox() const { return m_xValueBox; }
    int SelectedSample() const { return m_nSelSample; }
    int CursorSample() const { return m_nCursorSample; }
    int CursorChannel() const { return m_nCursorChannel; }
    ChartPoint CrossHair() const { return m_crossHair; }
    const ChartScrollBar& ScrollBar() const { return m_bar; }
    const ChartFont& LabelFont() const { return m_labelFont; }
    const ChartFont& TitleFont() const { return m_titleFont; }
    int DrawCount() const { return m_nDrawCount; }

    static constexpr ChartColor OuterBkColor = ChartRgb(192, 192, 192);
    static constexpr ChartColor FrameColor = ChartRgb(0, 0, 0);
    static constexpr ChartColor SeparatorColor = ChartRgb(128, 0, 0);
    static constexpr ChartColor GridColor = ChartRgb(192, 192, 192);
    static constexpr ChartColor ReadoutNameColor = ChartRgb(220, 220, 250);
    static constexpr ChartColor TitleBkColor = ChartRgb(220, 220, 220);
    static constexpr ChartColor CrossHairColor = ChartRgb(128, 128, 127);

private:
    ChartChannel* ChannelAt(int nChannel);
    bool IsChannel(int nChannel) const { return nChannel >= 0 && nChannel < m_nChannels; }
    int ClampToWindow(int nIndex) const;
    void RefreshIfChanged(bool changed);
    bool UpdateMargins();
    int CharWidth() const;
    std::string XLabelText(float v) const;
    int XLabelWidth(const std::string& text) const;
    void SyncScrollBar();
    void CheckXOrder();

    void DrawFrame(ChartCanvas& canvas);
    void DrawBackgrounds(ChartCanvas& canvas);
    void DrawAxes(ChartCanvas& canvas);
    void DrawXAxis(ChartCanvas& canvas);
    void DrawXLabel(ChartCanvas& canvas, const ChartRect& box, const std::string& text);
    // One drawn vertical scale: the rect its values map onto and where its labels go.
    struct YScaleLayout
    {
        ChartRect rect;
        float minimum = 0.0f;
        float maximum = 0.0f;
        float step = 0.0f;
        int decimals = 0;
        bool rightSide = false;
        int channel = -1; // -1: the shared default scale
        // A column of its own beside the dual scales, for curves no other scale reads; it draws
        // no grid lines across the plot.
        bool extra = false;
        int offset = 0;     // pixels from the plot's frame to the column's inner edge
        int labelWidth = 0; // the widest label, by the label font's nominal width
        // The colours of the curves read against this scale, shown as stripes along it when
        // the labels' colour alone does not name every curve. Empty: no stripes.
        std::vector<ChartColor> keys;
    };
    std::vector<YScaleLayout> DrawnYScales() const;
    void AddOverlaidColumns(std::vector<YScaleLayout>& scales) const;
    int ScaleLabelWidth(const YScaleLayout& scale) const; // pixels, nominal width
    int ScaleColumnWidth(const YScaleLayout& scale) const;
    int ScaleColumnsWidth(bool rightSide) const; // pixels from the frame to the outermost label
    void DrawYScales(ChartCanvas& canvas);
    void DrawYScale(ChartCanvas& canvas, const YScaleLayout& scale);
    void DrawScaleKeys(ChartCanvas& canvas, const YScaleLayout& scale);
    void RecentreOn(int index);
    void DrawSeparators(ChartCanvas& canvas, int channel, int lastVisible);
    void DrawLimitLines(ChartCanvas& canvas);
    void DrawAxisTitles(ChartCanvas& canvas);
    void CollectCurveSamples();
    void DrawCurve(ChartCanvas& canvas, int channel);
    // False, with nothing drawn, when the read-out needs another number of rows than the top
    // margin holds: the whole chart must be laid out and drawn again.
    bool UpdateReadout(ChartCanvas& canvas, int sample);
    void FormatReadout(int sample);
    int LayoutReadout(ChartCanvas& canvas); // the rows taken
    // Sets the top margin to the rows the cursor's read-out takes; true when it changed.
    bool FitReadoutRows(ChartCanvas& canvas);
    int TopMarginFor(int rows) const;
    int ReadoutRowPitch() const;
    void DrawReadout(ChartCanvas& canvas);
    void XorCrossHair(ChartCanvas& canvas, ChartPoint at);
    void DrawFocusFrame(ChartCanvas& canvas, bool focused);

    ChartHost* m_host = nullptr;
    NotifyHandler m_notify;

    int m_nPoints = 0;
    int m_nCapacity = 0;
    int m_nChannels = 0;
    int m_nSelChannel = 0;
    std::vector<std::int64_t> m_xValues; // 64-bit: record times run past 2038
    std::array<ChartChannel, MaxChannels> m_channels;

    float m_xMin = 0.0f;
    float m_xMax = 0.0f;
    int m_nSpan = 100;
    int m_nScrollPos = 0;
    int m_nLineStep = 1;
    float m_xGridStep = 10.0f;
    std::string m_xName;
    std::string m_xUnit;
    int m_nXScaleDecimals = 0;
    int m_nXReadoutDecimals = 0;
    bool m_bIndexAxis = false;
    std::string m_timeFormat;

    int m_nFirstVisible = 0;
    int m_nVisibleCount = 0;

    float m_defYMin = -200.0f;
    float m_defYMax = 200.0f;
    float m_defYStep = 20.0f;

    int m_nLeftMargin;
    int m_nTopMargin;
    int m_nRightMargin;
    ChartRect m_plot;
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    int m_nVisibleChannels = 0;
    int m_nFrame = 1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;

    bool m_bStacked = false;
    bool m_bDualScale = false;
    std::array<int, 2> m_scaleChannel{-1, -1};
    bool m_bAxisTitles = true;
    bool m_bRefresh = true;

    ChartColor m_plotBk = ChartRgb(255, 255, 255);
    int m_nNodeTag = 0;

    int m_nSelSample = -1;
    int m_nCursorSample = 0;
    int m_nCursorChannel = -1;
    ChartPoint m_crossHair{-1, -1};
    int m_nLastDblChannel = -1;
    int m_nLastDblSample = -1;

    std::array<int, ReadoutWidthCount> m_readoutWidths;
    bool m_bFixedWidths = false;
    std::string m_readoutXText;
    std::array<std::string, MaxChannels> m_readoutTexts;
    ChartRect m_xNameBox;
    ChartRect m_xValueBox;

    ChartFont m_labelFont;
    ChartFont m_titleFont;

    ChartScrollBar m_bar;
    float m_scrollScale = 1.0f;
    int m_nDrawCount = 0;
    // New data shows from its start until the user scrolls.
    bool m_bViewAtStart = true;

    // Whether the x positions of the samples ascend, so the window and hit
    // searches may bisect; found again after the x values change.
    bool m_xOrderKnown = false;
    bool m_xAscending = false;

    // The samples a curve draws (index, pixel column), the same for every channel.
    std::vector<ChartPoint> m_curveSamples;
};
