#pragma once

#include "canvas/ChartTypes.h"
#include "chart/TrendBands.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// One channel's samples, scale and look. Where it is drawn belongs to the view.
struct ChartChannel
{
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
    int readoutDecimals = 0;
    float yMinSpan = 1.0f;
    std::array<ChartLimitLine, 2> limits;
    int scaleDecimals = 0;

    bool Allocated() const { return !values.empty(); }
};

// The shared x axis: the range the samples' x positions fall in, the width of one screen
// (span), its grid and its texts.
struct ChartXAxis
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    // Whole units as the owner sets it; a zoom may leave a fraction.
    double span = 100;
    float gridStep = 10.0f;
    std::string name;
    std::string unit;
    int scaleDecimals = 0;
    int readoutDecimals = 0;
    // Samples sit at their index; the x values are times shown in timeFormat.
    bool indexAxis = false;
    std::string timeFormat;
};

// The scale overlaid curves read against when no channel's own scale is drawn.
struct ChartYScale
{
    float minimum = -200.0f;
    float maximum = 200.0f;
    float step = 20.0f;
};

inline constexpr int ChartMaxChannels = 8;
inline constexpr int ChartReadoutWidthCount = ChartMaxChannels + 1;

// How the channels are laid out and dressed.
struct ChartAppearance
{
    bool stacked = false;
    bool dualScale = false;
    std::array<int, 2> scaleChannel{-1, -1}; // left, right; -1: none
    bool axisTitles = true;
    ChartColor plotBk = ChartRgb(255, 255, 255);
    int nodeTag = 0; // radius of the circles on the samples; 0: none
    // Read-out widths in characters: the x value, then each channel.
    std::array<int, ChartReadoutWidthCount> readoutWidths{};
    bool fixedReadoutWidths = false;
    // Paper has no cursor: a printed chart leaves the read-out out and its
    // surround white, so only the plot and its scales take ink.
    bool readout = true;
    ChartColor outerBk = ChartRgb(192, 192, 192);
};

// The chart's data and scales: up to eight channels of samples against one
// shared x axis, their ranges, limits and look, and the selected sample.
// Knows nothing of pixels; the setters only store (texts are UTF-8 and cut to
// their field's length), so the owner decides when to draw again. Not
// thread-safe: one thread owns it.
class TrendModel
{
public:
    static constexpr int MaxChannels = ChartMaxChannels;
    static constexpr int MaxPoints = 65536;
    static constexpr int ReadoutWidthCount = ChartReadoutWidthCount;

    TrendModel();

    int DataSize() const { return m_nPoints; }
    int Capacity() const { return m_nCapacity; }
    int ChannelCount() const { return m_nChannels; }
    int SelectedChannel() const { return m_nSelChannel; }
    int SelectedSample() const { return m_nSelSample; }
    bool IsChannel(int nChannel) const { return nChannel >= 0 && nChannel < m_nChannels; }
    // Any of the eight slots, allocated or not.
    const ChartChannel& Channel(int nChannel) const
    {
        return m_channels.at(static_cast<std::size_t>(nChannel));
    }
    const ChartXAxis& XAxis() const { return m_x; }
    const ChartYScale& DefaultScale() const { return m_defaultScale; }
    const ChartAppearance& Appearance() const { return m_look; }
    const TrendBands& Bands() const { return m_bands; }
    const std::string& EmptyText() const { return m_emptyText; }

    std::int64_t XValue(int nIndex) const; // 0 outside the slots
    // Where a sample sits on the x axis: its index on an index axis, unless the
    // label's time is wanted.
    std::int64_t SampleX(int nIndex, bool bForLabel) const;
    // The stored value of a sample, converted from the channel's type; 0 outside.
    float StoredValue(int nChannel, int nIndex) const;
    // Whether the samples' x positions ascend, so searches may bisect.
    bool XAscending() const;
    std::string FormatTime(std::int64_t t) const;

    // Data. SetDataSize refuses 1 > nChannels > 8 or nPoints < 0; it keeps the
    // values of channels whose array keeps its size and clears the selection.
    bool SetDataSize(int nChannels, int nPoints, const int* pTypes = nullptr);
    int SelectChannel(int nChannel);             // returns the previous one
    void SetValue(int nIndex, float fValue);     // into the selected channel
    void SetXValue(int nIndex, std::int64_t nX); // seconds since 1970 on a time axis
    void SetTimeFormat(bool bIndexAxis, std::string_view format);
    // -1 clears; beyond the data: the last sample. Returns the previous one.
    int SelectSample(int nIndex);

    // X axis.
    bool SetXRange(float fMin, float fMax);
    void SetXSpan(int nSpan);
    // A span with a fraction, as a zoom leaves it; refused unless positive and finite.
    bool SetXWindowSpan(double span);
    float SetXGridStep(float fStep);

    // Channels; -1 addresses the x axis where noted. Null leaves a text unchanged. False or
    // the previous value as the chart operations of the same names answer.
    bool SetChannelName(int nChannel, const char* name, const char* unit); // -1: x axis
    void SetChannelPen(int nWidth, int nStyle);                            // selected channel
    ChartColor SetChannelColor(int nChannel, ChartColor color);
    ChartColor SetChannelBkColor(int nChannel, ChartColor color);
    bool SetChannelVisible(int nChannel, bool bShow);
    bool SetYRange(int nChannel, float fMin, float fMax);
    // Moves a channel's range to start at fMin, keeping its height.
    void ShiftYRange(int nChannel, float fMin);
    void ShiftDefaultYRange(float fMin);
    float SetYGridStep(int nChannel, float fStep);
    float SetYMinSpan(int nChannel, float fSpan);
    bool SetDefaultYRange(float fMin, float fMax);
    bool SetDefaultYGridStep(float fStep);
    bool SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                       const int* pStyles);
    bool ShowLimitLines(int nChannel, bool bFirst, bool bSecond);
    bool SetScaleDecimals(int nChannel, int nDecimals);   // -1: x axis
    bool SetReadoutDecimals(int nChannel, int nDecimals); // -1: x axis

    // Appearance.
    bool SetStacked(bool bStacked);
    bool SetDualScale(bool bDual);
    int SetScaleChannel(int nSide, int nChannel);
    bool ShowAxisTitles(bool bShow);
    int SetNodeTagSize(int nRadius);
    ChartColor SetPlotBkColor(ChartColor color);
    // The background around the plot: margins, scales and titles.
    ChartColor SetOuterBkColor(ChartColor color);
    bool ShowReadout(bool bShow); // returns the previous state
    void SetReadoutWidths(int nCount, const int* pWidths);
    bool SetFixedReadoutWidths(bool bFixed);
    void SetBands(TrendBands bands) { m_bands = std::move(bands); }
    void SetEmptyText(std::string text) { m_emptyText = std::move(text); }

private:
    ChartChannel* ChannelAt(int nChannel);

    int m_nPoints = 0;
    int m_nCapacity = 0;
    int m_nChannels = 0;
    int m_nSelChannel = 0;
    int m_nSelSample = -1;
    std::vector<std::int64_t> m_xValues; // 64-bit: record times run past 2038
    std::array<ChartChannel, MaxChannels> m_channels;
    ChartXAxis m_x;
    ChartYScale m_defaultScale;
    ChartAppearance m_look;
    TrendBands m_bands;      // excursion shading, drawn under the grid and the curves
    std::string m_emptyText; // said in place of the axes while there is no sample

    // Found again after the x values change.
    mutable bool m_xOrderKnown = false;
    mutable bool m_xAscending = false;
};
