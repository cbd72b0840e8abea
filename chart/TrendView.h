#pragma once

#include "canvas/ChartTypes.h"
#include "chart/ChartHost.h"
#include "chart/TrendModel.h"
#include "chart/TrendWindow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ChartCanvas;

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
    End,      // the last sample
    ZoomIn,   // the time axis narrower about the cursor
    ZoomOut,  // wider
    Back,     // the zoom or pan step before
    Forward,  // the step after
    WholeRange
};

// Modifier keys held with a key, a click or the wheel (a bit set).
enum ChartModifier : unsigned
{
    ChartNoModifier = 0,
    ChartShift = 1,
    ChartCtrl = 2,
    ChartAlt = 4,
};

enum class ChartButton
{
    Left,
    Right
};

// Where everything goes in the window, in client pixels.
struct ChartGeometry
{
    int clientWidth = 0;
    int clientHeight = 0;
    int leftMargin = 0;
    int topMargin = 0;
    int rightMargin = 0;
    int bottomMargin = 0;
    ChartRect plot;
    int plotWidth = 0;
    int plotHeight = 0; // the curves' rows: the plot less the scroll bar when it shows
    int visibleChannels = 0;
    // Each allocated channel's pane: the curve area overlaid, its own band stacked.
    std::array<ChartRect, ChartMaxChannels> panes{};
};

// The horizontal window onto the x axis and the bar that moves it.
struct ChartScrollState
{
    double position = 0; // x at the plot's left edge; a zoom may leave a fraction
    int lineStep = 1;
    float scale = 1.0f; // x units per scroll-bar unit
    int firstVisible = 0;
    int visibleCount = 0;
    ChartScrollBar bar;
};

// The cursor and its read-out: the time and each shown channel's value in boxes above the plot.
struct ChartCursorState
{
    int sample = 0;
    // The cursors the user set: a click sets the first, Shift+click the
    // second; -1: none. With both set the read-out compares them.
    int first = -1;
    int second = -1;
    int channel = -1;
    ChartPoint crossHair{-1, -1};
    std::string xText;
    std::array<std::string, ChartMaxChannels> texts;
    ChartRect xNameBox;
    ChartRect xValueBox;
    std::array<ChartRect, ChartMaxChannels> nameBoxes{};
    std::array<ChartRect, ChartMaxChannels> valueBoxes{};
};

// The trend chart's view of a TrendModel: layout, scrolling, drawing through
// the host's ChartCanvas, hit tests, the cross-hair and the read-out. It
// moves the model only where the user does (selecting a sample, recentring a
// scale on it). Without a host it keeps all its state and draws nothing.
// One thread (the host's) calls it.
class TrendView
{
public:
    static constexpr int NotifyItemChanged = -101;
    static constexpr int ScrollBarHeight = 16;
    static constexpr ChartColor FrameColor = ChartRgb(0, 0, 0);
    static constexpr ChartColor SeparatorColor = ChartRgb(128, 0, 0);
    static constexpr ChartColor GridColor = ChartRgb(192, 192, 192);
    static constexpr ChartColor ReadoutNameColor = ChartRgb(220, 220, 250);
    static constexpr ChartColor TitleBkColor = ChartRgb(220, 220, 220);
    static constexpr ChartColor CrossHairColor = ChartRgb(128, 128, 127);

    // Called with (channel, sample, code) when a double-click selects a sample; returns the owner's
    // answer.
    using NotifyHandler = std::function<int(int channel, int sample, int code)>;

    // The model outlives the view.
    explicit TrendView(TrendModel& model);
    TrendView(const TrendView&) = delete;
    TrendView& operator=(const TrendView&) = delete;

    const TrendModel& Model() const { return m_model; }
    void SetHost(ChartHost* host) { m_host = host; } // not owned; null: draw nothing
    void SetNotifyHandler(NotifyHandler handler) { m_notify = std::move(handler); }

    // Settings that are the view's alone.
    bool EnableRefresh(bool bOn); // returns the previous state; on: draws at once
    bool RefreshEnabled() const { return m_bRefresh; }
    void SetTextFont(int nCharWidth, int nCharHeight);
    const ChartFont& LabelFont() const { return m_labelFont; }
    const ChartFont& TitleFont() const { return m_titleFont; }
    // One or two rows of time labels (two: the date under the time); sizes the bottom margin.
    void SetTimeLabelLines(int lines);
    void EnableSampleSelect(bool on) { m_bSampleSelect = on; }
    bool SampleSelect() const { return m_bSampleSelect; }

    // After the model changed: new data, a new x range or span, a new selection.
    void DataReset();
    void XAxisChanged();
    // The window shown (the scroll position with the model's span and ranges),
    // and showing another: the model takes its span, grid and ranges, the left
    // edge is kept within the x range, and the chart is drawn again.
    ChartWindow Window() const { return WindowOf(m_model, m_scroll.position); }
    void ApplyWindow(const ChartWindow& window);
    // Sets the user's cursors (-1: none) and draws them; the read-out follows.
    void SetCursorMarks(int first, int second);
    // Draws the rubber band's outline (inverting the image, so drawing it
    // again removes it); null for none.
    void XorBand(const ChartRect* band);
    void ShowSelection(); // scrolls the selected sample into view and recentres it

    // Drawing: Refresh lays out and redraws unless refresh is off.
    void Refresh();
    void RedrawImage(const ChartRect* invalidate = nullptr);
    void DrawChart(ChartCanvas& canvas);
    void ComputeLayout();

    // Window events, forwarded by the widget. Coordinates are client pixels.
    void OnSize(int width, int height);
    bool OnMouseMove(int x, int y); // false: ignored (chart too small or empty)
    void OnLButtonDown(int x, int y) { TrackCursor(x, y); }
    void OnLButtonDblClk(int x, int y);
    void OnSetFocus() { DrawFocus(true); }
    void OnKillFocus() { DrawFocus(false); }
    void OnHScroll(ChartScrollCode code, int thumbPosition);
    // Moves the cursor, scrolling so it stays on screen, and shows its read-out and
    // cross-hair. False when there is nothing to move over.
    // The cursor keys move the first cursor too; Ctrl moves the arrows by a
    // tenth of the view, and Page Up/Down pan by a whole view.
    bool OnKey(ChartKey key, unsigned modifiers = ChartNoModifier);
    void TrackCursor(int x, int y);

    const ChartGeometry& Geometry() const { return m_geo; }
    const ChartScrollState& Scroll() const { return m_scroll; }
    const ChartCursorState& Cursor() const { return m_cursor; }
    int DrawCount() const { return m_nDrawCount; }

    // Mapping and hit tests against the last layout.
    float XPixelsPerUnit() const;
    int ValueToY(int nChannel, float value) const;
    int ValueToYClamped(int nChannel, int nSample) const; // -1: no such sample
    int SampleToX(int nIndex) const;
    // A sample's value; an index outside the window reads as the window's nearest sample.
    float GetValue(int nChannel, int nIndex) const;
    int HitChannel(int x, int y) const; // stacked only; -1: none
    int HitSample(int x, int* snapX = nullptr) const;
    ChartHit HitTest(int x, int y) const;

private:
    const ChartRect& Pane(int c) const { return m_geo.panes[static_cast<std::size_t>(c)]; }
    const ChartChannel& Channel(int c) const { return m_model.Channel(c); }
    int ClampToWindow(int nIndex) const;
    bool IsScrollNeeded() const;
    float ScrollScale() const; // x units per scroll-bar unit for the model's x range
    bool ScrollBy(double delta);
    void UpdateScrollBar();
    void UpdateVisibleWindow();
    void SyncScrollBar();
    float YPixelsPerUnit(int nChannel) const;
    bool UpdateMargins();
    int CharWidth() const;
    void RecentreOn(int index);
    void DrawFocus(bool focused);

    void DrawFrame(ChartCanvas& canvas);
    void DrawBackgrounds(ChartCanvas& canvas);
    void DrawEmptyText(ChartCanvas& canvas);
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
    void FormatCursorPair();
    void DrawCursorMarks(ChartCanvas& canvas);
    void XorCrossHair(ChartCanvas& canvas, ChartPoint at);
    void DrawFocusFrame(ChartCanvas& canvas, bool focused);

    TrendModel& m_model;
    ChartHost* m_host = nullptr;
    NotifyHandler m_notify;

    ChartGeometry m_geo;
    ChartScrollState m_scroll;
    ChartCursorState m_cursor;
    int m_nFrame = 1;
    int m_nTimeLabelLines = 1;
    bool m_bSampleSelect = false;
    bool m_bRefresh = true;
    ChartFont m_labelFont;
    ChartFont m_titleFont;
    int m_nDrawCount = 0;
    int m_nLastDblChannel = -1;
    int m_nLastDblSample = -1;
    // New data shows from its start until the user scrolls.
    bool m_bViewAtStart = true;
    // The samples a curve draws (index, pixel column), the same for every channel.
    std::vector<ChartPoint> m_curveSamples;
};
