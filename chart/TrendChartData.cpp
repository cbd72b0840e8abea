// The chart's data and its setters.
#include "chart/TrendChart.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Initial curve colours by channel index, set in the constructor.
constexpr ChartColor DefaultLineColors[TrendChart::MaxChannels] = {
    ChartRgb(255, 0, 0),   ChartRgb(0, 255, 0),   ChartRgb(0, 0, 255), ChartRgb(128, 0, 0),
    ChartRgb(128, 128, 0), ChartRgb(255, 0, 255), ChartRgb(0, 128, 0), ChartRgb(0, 0, 128),
};

// Text caps. FitText is handed one more than each count.
constexpr std::size_t NameChars = 10;
constexpr std::size_t UnitChars = 8;
constexpr std::size_t TimeFormatChars = 99;

// The label font's face; where it is missing the drawing layer picks a similar one.
constexpr const char* LabelFace = "宋体";

// Bytes per stored sample. Unknown codes fall to the default of one byte.
int ElementSize(int type)
{
    switch (type) {
    case ChartTypeInt16:
        return 2;
    case ChartTypeInt32:
    case ChartTypeFloat:
        return 4;
    case ChartTypeWide:
        return 8;
    default:
        return 1;
    }
}

// Unknown type codes are kept as "no reading", so nothing is ever read or
// written with a size the array was not made for.
int CheckedType(int type)
{
    // The range test relies on the codes being contiguous from ChartTypeNone to ChartTypeWide.
    return type >= ChartTypeNone && type <= ChartTypeWide ? type : ChartTypeNone;
}

// NaN, the only value not equal to itself, stores 0. Values past the type's range saturate, so
// 40000 becomes 32767 for int16. For int32 the max converts to float as 2147483648, so values at
// that bound hit the >= test and never reach the cast.
template <typename T> T Saturate(float value)
{
    if (!(value == value)) {
        return 0;
    }
    const float lo = static_cast<float>(std::numeric_limits<T>::min());
    const float hi = static_cast<float>(std::numeric_limits<T>::max());
    if (value <= lo) {
        return std::numeric_limits<T>::min();
    }
    if (value >= hi) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}

// memcpy writes an unaligned element into the byte buffer. The index must be in range; SetValue
// checks it.
template <typename T> void Store(std::vector<unsigned char>& bytes, int index, T value)
{
    std::memcpy(bytes.data() + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
}

} // namespace

// Margins derive from the label font. With width 7 and height 14: left 70, right 42, top 26, and
// bottom 32 for two label lines. The title height is 18, with width 9.
TrendChart::TrendChart()
{
    m_labelFont = ChartFont{LabelFace, 500, 7, 14, false};
    const int titleHeight = m_labelFont.charHeight + 4;
    m_titleFont = ChartFont{LabelFace, 600, titleHeight / 2, titleHeight, true};
    const int cw = CharWidth();
    const int ch = m_labelFont.charHeight;
    m_nLeftMargin = 10 * cw;
    m_nTopMargin = 2 * ch - 2;
    m_nRightMargin = 6 * cw;
    m_nBottomMargin = m_nTimeLabelLines * ch + 4;
    m_timeFormat = std::string(Text(TextId::ListTimeFormat));
    m_readoutWidths.fill(10);
    for (int i = 0; i < MaxChannels; ++i) {
        m_channels[static_cast<std::size_t>(i)].color = DefaultLineColors[i];
    }
}

ChartChannel* TrendChart::ChannelAt(int nChannel)
{
    return IsChannel(nChannel) ? &m_channels[static_cast<std::size_t>(nChannel)] : nullptr;
}

int TrendChart::CharWidth() const
{
    // A zero width falls back to half the height, so height 14 gives 7.
    return m_labelFont.charWidth != 0 ? m_labelFont.charWidth : m_labelFont.charHeight / 2;
}

void TrendChart::RefreshIfChanged(bool changed)
{
    if (changed) {
        Refresh();
    }
}

// Each buffer holds the capacity plus two slots, so 1000 points give 1002. A count above MaxPoints
// is cut to MaxPoints.
bool TrendChart::SetDataSize(int nChannels, int nPoints, const int* pTypes)
{
    if (nChannels < 1 || nChannels > MaxChannels || nPoints < 0) {
        return false;
    }
    const int capacity = std::min(nPoints, MaxPoints);
    const int oldCapacity = m_nCapacity;
    const auto slots = static_cast<std::size_t>(capacity) + 2;
    if (capacity != oldCapacity || m_xValues.empty()) {
        m_xValues.assign(slots, 0);
    } else {
        std::fill(m_xValues.begin(), m_xValues.end(), 0);
    }
    for (int i = 0; i < nChannels; ++i) {
        ChartChannel& channel = m_channels[static_cast<std::size_t>(i)];
        std::size_t oldBytes = 0;
        // An allocated channel keeps its type unless pTypes is given, while a new one defaults to
        // Int16. A buffer is reallocated and zeroed only when its byte size changes; otherwise its
        // bytes are kept.
        if (channel.Allocated()) {
            oldBytes = static_cast<std::size_t>(oldCapacity + 2) * ElementSize(channel.type);
            if (pTypes != nullptr) {
                channel.type = CheckedType(pTypes[i]);
            }
        } else {
            channel.type = pTypes != nullptr ? CheckedType(pTypes[i]) : ChartTypeInt16;
        }
        const std::size_t newBytes = slots * ElementSize(channel.type);
        if (newBytes != oldBytes) {
            channel.values.assign(newBytes, 0);
        }
        channel.visible = true;
    }
    // Channels past the new count give up their storage, since swapping with an empty vector frees
    // the memory.
    for (int i = nChannels; i < m_nChannels; ++i) {
        std::vector<unsigned char>().swap(m_channels[static_cast<std::size_t>(i)].values);
    }
    m_nCapacity = capacity;
    m_nPoints = capacity;
    m_nChannels = nChannels;
    m_nSelSample = -1;
    m_xOrderKnown = false;
    // New data opens at its start with the cursor cleared: nothing of the last
    // data's scroll position, cursor or double-click carries over.
    m_bViewAtStart = true;
    m_nFirstVisible = 0;
    m_nCursorSample = 0;
    m_nCursorChannel = -1;
    m_crossHair = {-1, -1};
    m_nLastDblChannel = -1;
    m_nLastDblSample = -1;
    // The old window may lie beyond the new data; keep every read inside it.
    if (m_nFirstVisible >= m_nPoints) {
        m_nFirstVisible = 0;
        m_nVisibleCount = 0;
    }
    // For example, a visible count of 500 over 300 points becomes 300.
    m_nVisibleCount = std::min(m_nVisibleCount, m_nPoints - m_nFirstVisible);
    UpdateScrollBar();
    return true;
}

int TrendChart::SelectChannel(int nChannel)
{
    const int previous = m_nSelChannel;
    // An invalid index falls back to channel 0. The selected channel is the one SetValue and
    // SetChannelPen act on.
    m_nSelChannel = IsChannel(nChannel) ? nChannel : 0;
    return previous;
}

void TrendChart::SetValue(int nIndex, float fValue)
{
    ChartChannel& channel = m_channels[static_cast<std::size_t>(m_nSelChannel)];
    if (!channel.Allocated() || nIndex < 0 || nIndex >= m_nCapacity + 2) {
        return;
    }
    // Converts to the channel's storage type. Wide and None channels ignore the write.
    switch (channel.type) {
    case ChartTypeInt16:
        Store(channel.values, nIndex, Saturate<std::int16_t>(fValue));
        break;
    case ChartTypeInt32:
        Store(channel.values, nIndex, Saturate<std::int32_t>(fValue));
        break;
    case ChartTypeFloat:
        Store(channel.values, nIndex, fValue);
        break;
    default: // types without a reading keep nothing
        break;
    }
}

void TrendChart::SetXValue(int nIndex, std::int64_t nX)
{
    if (nIndex < 0 || nIndex >= m_nCapacity + 2 || m_xValues.empty()) {
        return;
    }
    m_xValues[static_cast<std::size_t>(nIndex)] = nX;
    // Any write marks the x order as unknown again.
    m_xOrderKnown = false;
}

std::int64_t TrendChart::XValue(int nIndex) const
{
    // Indexes outside the array read as 0.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_xValues.size()) {
        return 0;
    }
    return m_xValues[static_cast<std::size_t>(nIndex)];
}

void TrendChart::SetTimeFormat(bool bIndexAxis, std::string_view format)
{
    m_bIndexAxis = bIndexAxis;
    m_timeFormat = FitText(format, TimeFormatChars + 1);
}

bool TrendChart::SetXRange(float fMin, float fMax)
{
    // The negated test refuses NaN and empty or reversed ranges. The scroll bar is updated first,
    // then the visible window, then the chart redraws.
    if (!(fMax > fMin)) {
        return false;
    }
    m_xMin = fMin;
    m_xMax = fMax;
    UpdateScrollBar();
    UpdateVisibleWindow();
    Refresh();
    return true;
}

void TrendChart::SetXSpan(int nSpan)
{
    // Span is at least 1.
    m_nSpan = std::max(nSpan, 1);
    UpdateScrollBar();
    UpdateVisibleWindow();
    Refresh();
}

float TrendChart::SetXGridStep(float fStep)
{
    const float previous = m_xGridStep;
    m_xGridStep = fStep;
    Refresh();
    return previous;
}

void TrendChart::SetChannelName(int nChannel, const char* name, const char* unit)
{
    std::string* nameField = nullptr;
    std::string* unitField = nullptr;
    // -1 addresses the x axis. Any other invalid index returns without a redraw; a null text
    // leaves that field as it was.
    if (nChannel == -1) {
        nameField = &m_xName;
        unitField = &m_xUnit;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        nameField = &channel->name;
        unitField = &channel->unit;
    } else {
        return;
    }
    if (name != nullptr) {
        *nameField = FitText(name, NameChars + 1);
    }
    if (unit != nullptr) {
        *unitField = FitText(unit, UnitChars + 1);
    }
    Refresh();
}

void TrendChart::SetChannelPen(int nWidth, int nStyle)
{
    // Acts on the selected channel and does not redraw.
    if (ChartChannel* channel = ChannelAt(m_nSelChannel)) {
        channel->penWidth = nWidth;
        channel->penStyle = nStyle;
    }
}

ChartColor TrendChart::SetChannelColor(int nChannel, ChartColor color)
{
    // Any slot below MaxChannels is accepted, allocated or not. An index outside that range
    // returns 0.
    if (nChannel < 0 || nChannel >= MaxChannels) {
        return 0;
    }
    ChartColor& field = m_channels[static_cast<std::size_t>(nChannel)].color;
    const ChartColor previous = field;
    field = color;
    RefreshIfChanged(previous != color);
    return previous;
}

ChartColor TrendChart::SetChannelBkColor(int nChannel, ChartColor color)
{
    if (nChannel < 0 || nChannel >= MaxChannels) {
        return 0;
    }
    ChartColor& field = m_channels[static_cast<std::size_t>(nChannel)].bkColor;
    const ChartColor previous = field;
    field = color;
    RefreshIfChanged(previous != color);
    return previous;
}

bool TrendChart::SetChannelVisible(int nChannel, bool bShow)
{
    // An invalid channel also returns false, the same as "was hidden".
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return false;
    }
    const bool previous = channel->visible;
    channel->visible = bShow;
    Refresh();
    return previous;
}

bool TrendChart::SetYRange(int nChannel, float fMin, float fMax)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr || !(fMax > fMin)) {
        return false;
    }
    channel->yMin = fMin;
    channel->yMax = fMax;
    Refresh();
    return true;
}

float TrendChart::SetYGridStep(int nChannel, float fStep)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        // An invalid channel returns -1 and changes nothing.
        return -1.0f;
    }
    const float previous = channel->yGridStep;
    channel->yGridStep = fStep;
    Refresh();
    return previous;
}

float TrendChart::SetYMinSpan(int nChannel, float fSpan)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return 0.0f;
    }
    const float previous = channel->yMinSpan;
    // Stores the magnitude, so -5 keeps 5. No redraw follows.
    channel->yMinSpan = std::fabs(fSpan);
    return previous;
}

bool TrendChart::SetDefaultYRange(float fMin, float fMax)
{
    if (!(fMax > fMin)) {
        return false;
    }
    m_defYMin = fMin;
    m_defYMax = fMax;
    Refresh();
    return true;
}

bool TrendChart::SetDefaultYGridStep(float fStep)
{
    if (!(fStep > 0.0f)) {
        return false;
    }
    m_defYStep = fStep;
    Refresh();
    return true;
}

void TrendChart::SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                               const int* pStyles)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return;
    }
    // Each non-null array must hold one entry per limit line of the channel. A null array leaves
    // that attribute unchanged.
    for (std::size_t i = 0; i < channel->limits.size(); ++i) {
        ChartLimitLine& line = channel->limits[i];
        if (pValues != nullptr) {
            line.value = pValues[i];
        }
        if (pColors != nullptr) {
            line.color = pColors[i];
        }
        if (pStyles != nullptr) {
            line.style = pStyles[i];
        }
    }
    Refresh();
}

void TrendChart::ShowLimitLines(int nChannel, bool bFirst, bool bSecond)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return;
    }
    // Uses limits 0 and 1, so a channel needs at least two limits.
    channel->limits[0].shown = bFirst;
    channel->limits[1].shown = bSecond;
    Refresh();
}

void TrendChart::SetScaleDecimals(int nChannel, int nDecimals)
{
    // Scale decimals are clamped to 0..5, and -1 addresses the x axis.
    const int decimals = std::clamp(nDecimals, 0, 5);
    if (nChannel == -1) {
        m_nXScaleDecimals = decimals;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        channel->scaleDecimals = decimals;
    } else {
        return;
    }
    Refresh();
}

void TrendChart::SetReadoutDecimals(int nChannel, int nDecimals)
{
    // Readout decimals are clamped to 0..8.
    const int decimals = std::clamp(nDecimals, 0, 8);
    if (nChannel == -1) {
        m_nXReadoutDecimals = decimals;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        channel->readoutDecimals = decimals;
    } else {
        return;
    }
    Refresh();
}

bool TrendChart::EnableRefresh(bool bOn)
{
    const bool previous = m_bRefresh;
    // Stores the flag, then calls Refresh for either value.
    m_bRefresh = bOn;
    Refresh();
    return previous;
}

bool TrendChart::SetStacked(bool bStacked)
{
    const bool previous = m_bStacked;
    m_bStacked = bStacked;
    RefreshIfChanged(previous != bStacked);
    return previous;
}

bool TrendChart::SetDualScale(bool bDual)
{
    const bool previous = m_bDualScale;
    m_bDualScale = bDual;
    RefreshIfChanged(previous != bDual);
    return previous;
}

int TrendChart::SetScaleChannel(int nSide, int nChannel)
{
    // The side is clamped to 0 or 1. Any negative channel is stored as -1.
    int& field = m_scaleChannel[static_cast<std::size_t>(std::clamp(nSide, 0, 1))];
    const int previous = field;
    field = nChannel < 0 ? -1 : nChannel;
    RefreshIfChanged(previous != field);
    return previous;
}

bool TrendChart::ShowAxisTitles(bool bShow)
{
    const bool previous = m_bAxisTitles;
    m_bAxisTitles = bShow;
    RefreshIfChanged(previous != bShow);
    return previous;
}

int TrendChart::SetNodeTagSize(int nRadius)
{
    const int previous = m_nNodeTag;
    // The radius is clamped to 0..10, and the change test uses the clamped value.
    m_nNodeTag = std::clamp(nRadius, 0, 10);
    RefreshIfChanged(previous != m_nNodeTag);
    return previous;
}

ChartColor TrendChart::SetPlotBkColor(ChartColor color)
{
    const ChartColor previous = m_plotBk;
    m_plotBk = color;
    RefreshIfChanged(previous != color);
    return previous;
}

void TrendChart::SetTextFont(int nCharWidth, int nCharHeight)
{
    // Replaces only the font; margins set in the constructor are not recomputed here.
    m_labelFont = ChartFont{LabelFace, 500, nCharWidth, nCharHeight, false};
}

void TrendChart::SetReadoutWidths(int nCount, const int* pWidths)
{
    if (pWidths != nullptr) {
        // Copies at most ReadoutWidthCount widths. A null array changes nothing but the chart
        // still redraws.
        const int count = std::clamp(nCount, 0, ReadoutWidthCount);
        std::copy(pWidths, pWidths + count, m_readoutWidths.begin());
    }
    Refresh();
}

bool TrendChart::SetFixedReadoutWidths(bool bFixed)
{
    const bool previous = m_bFixedWidths;
    m_bFixedWidths = bFixed;
    Refresh();
    return previous;
}

float TrendChart::GetValue(int nChannel, int nIndex) const
{
    // Reads 0 for an invalid channel, a negative index, an empty window, an unallocated channel,
    // or a type without a reading.
    if (nChannel < 0 || nChannel >= MaxChannels || nIndex < 0 || m_nVisibleCount == 0) {
        return 0.0f;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    if (!channel.Allocated()) {
        return 0.0f;
    }
    // The index is clamped into the visible window, so asking past it reads the last visible
    // sample.
    const auto index = static_cast<std::size_t>(ClampToWindow(nIndex));
    const unsigned char* at = channel.values.data();
    switch (channel.type) {
    case ChartTypeInt16: {
        std::int16_t v;
        std::memcpy(&v, at + index * sizeof v, sizeof v);
        return static_cast<float>(v);
    }
    case ChartTypeInt32: {
        std::int32_t v;
        std::memcpy(&v, at + index * sizeof v, sizeof v);
        return static_cast<float>(v);
    }
    case ChartTypeFloat: {
        float v;
        std::memcpy(&v, at + index * sizeof v, sizeof v);
        return v;
    }
    default:
        return 0.0f;
    }
}

// First 100 and count 50 clamp to 100..149. A count of 0 counts as 1, so only the first sample is
// returned.
int TrendChart::ClampToWindow(int nIndex) const
{
    return std::clamp(nIndex, m_nFirstVisible, m_nFirstVisible + std::max(m_nVisibleCount, 1) - 1);
}

std::int64_t TrendChart::GetSampleX(int nIndex, bool bForLabel) const
{
    // On an index axis the sample's position stands in for x, except for labels, which read the
    // stored x value.
    if (m_bIndexAxis && !bForLabel) {
        return nIndex;
    }
    return XValue(nIndex);
}

std::string TrendChart::FormatTime(std::int64_t t) const
{
    // Uses the format kept by SetTimeFormat, which the constructor first fills from the list time
    // text.
    return FormatLocalTime(t, m_timeFormat);
}
