// The chart's data, scales and their setters.
#include "chart/TrendModel.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr ChartColor DefaultLineColors[TrendModel::MaxChannels] = {
    ChartRgb(255, 0, 0),   ChartRgb(0, 255, 0),   ChartRgb(0, 0, 255), ChartRgb(128, 0, 0),
    ChartRgb(128, 128, 0), ChartRgb(255, 0, 255), ChartRgb(0, 128, 0), ChartRgb(0, 0, 128),
};

constexpr std::size_t NameChars = 10;
constexpr std::size_t UnitChars = 8;
constexpr std::size_t TimeFormatChars = 99;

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
    return type >= ChartTypeNone && type <= ChartTypeWide ? type : ChartTypeNone;
}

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

template <typename T> void Store(std::vector<unsigned char>& bytes, int index, T value)
{
    std::memcpy(bytes.data() + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
}

} // namespace

TrendModel::TrendModel()
{
    m_x.timeFormat = std::string(Text(TextId::ListTimeFormat));
    m_look.readoutWidths.fill(10);
    for (int i = 0; i < MaxChannels; ++i) {
        m_channels[static_cast<std::size_t>(i)].color = DefaultLineColors[i];
    }
}

ChartChannel* TrendModel::ChannelAt(int nChannel)
{
    return IsChannel(nChannel) ? &m_channels[static_cast<std::size_t>(nChannel)] : nullptr;
}

bool TrendModel::SetDataSize(int nChannels, int nPoints, const int* pTypes)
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
    for (int i = nChannels; i < m_nChannels; ++i) {
        std::vector<unsigned char>().swap(m_channels[static_cast<std::size_t>(i)].values);
    }
    m_nCapacity = capacity;
    m_nPoints = capacity;
    m_nChannels = nChannels;
    m_nSelSample = -1;
    m_xOrderKnown = false;
    return true;
}

int TrendModel::SelectChannel(int nChannel)
{
    const int previous = m_nSelChannel;
    m_nSelChannel = IsChannel(nChannel) ? nChannel : 0;
    return previous;
}

void TrendModel::SetValue(int nIndex, float fValue)
{
    ChartChannel& channel = m_channels[static_cast<std::size_t>(m_nSelChannel)];
    if (!channel.Allocated() || nIndex < 0 || nIndex >= m_nCapacity + 2) {
        return;
    }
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

void TrendModel::SetXValue(int nIndex, std::int64_t nX)
{
    if (nIndex < 0 || nIndex >= m_nCapacity + 2 || m_xValues.empty()) {
        return;
    }
    m_xValues[static_cast<std::size_t>(nIndex)] = nX;
    m_xOrderKnown = false;
}

std::int64_t TrendModel::XValue(int nIndex) const
{
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_xValues.size()) {
        return 0;
    }
    return m_xValues[static_cast<std::size_t>(nIndex)];
}

void TrendModel::SetTimeFormat(bool bIndexAxis, std::string_view format)
{
    m_x.indexAxis = bIndexAxis;
    m_x.timeFormat = FitText(format, TimeFormatChars + 1);
}

bool TrendModel::SetXRange(float fMin, float fMax)
{
    if (!(fMax > fMin)) {
        return false;
    }
    m_x.minimum = fMin;
    m_x.maximum = fMax;
    return true;
}

void TrendModel::SetXSpan(int nSpan)
{
    m_x.span = std::max(nSpan, 1);
}

float TrendModel::SetXGridStep(float fStep)
{
    const float previous = m_x.gridStep;
    m_x.gridStep = fStep;
    return previous;
}

bool TrendModel::SetChannelName(int nChannel, const char* name, const char* unit)
{
    std::string* nameField = nullptr;
    std::string* unitField = nullptr;
    if (nChannel == -1) {
        nameField = &m_x.name;
        unitField = &m_x.unit;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        nameField = &channel->name;
        unitField = &channel->unit;
    } else {
        return false;
    }
    if (name != nullptr) {
        *nameField = FitText(name, NameChars + 1);
    }
    if (unit != nullptr) {
        *unitField = FitText(unit, UnitChars + 1);
    }
    return true;
}

void TrendModel::SetChannelPen(int nWidth, int nStyle)
{
    if (ChartChannel* channel = ChannelAt(m_nSelChannel)) {
        channel->penWidth = nWidth;
        channel->penStyle = nStyle;
    }
}

ChartColor TrendModel::SetChannelColor(int nChannel, ChartColor color)
{
    if (nChannel < 0 || nChannel >= MaxChannels) {
        return 0;
    }
    ChartColor& field = m_channels[static_cast<std::size_t>(nChannel)].color;
    const ChartColor previous = field;
    field = color;
    return previous;
}

ChartColor TrendModel::SetChannelBkColor(int nChannel, ChartColor color)
{
    if (nChannel < 0 || nChannel >= MaxChannels) {
        return 0;
    }
    ChartColor& field = m_channels[static_cast<std::size_t>(nChannel)].bkColor;
    const ChartColor previous = field;
    field = color;
    return previous;
}

bool TrendModel::SetChannelVisible(int nChannel, bool bShow)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return false;
    }
    const bool previous = channel->visible;
    channel->visible = bShow;
    return previous;
}

bool TrendModel::SetYRange(int nChannel, float fMin, float fMax)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr || !(fMax > fMin)) {
        return false;
    }
    channel->yMin = fMin;
    channel->yMax = fMax;
    return true;
}

float TrendModel::SetYGridStep(int nChannel, float fStep)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return -1.0f;
    }
    const float previous = channel->yGridStep;
    channel->yGridStep = fStep;
    return previous;
}

float TrendModel::SetYMinSpan(int nChannel, float fSpan)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return 0.0f;
    }
    const float previous = channel->yMinSpan;
    channel->yMinSpan = std::fabs(fSpan);
    return previous;
}

bool TrendModel::SetDefaultYRange(float fMin, float fMax)
{
    if (!(fMax > fMin)) {
        return false;
    }
    m_defaultScale.minimum = fMin;
    m_defaultScale.maximum = fMax;
    return true;
}

bool TrendModel::SetDefaultYGridStep(float fStep)
{
    if (!(fStep > 0.0f)) {
        return false;
    }
    m_defaultScale.step = fStep;
    return true;
}

bool TrendModel::SetLimitLines(int nChannel, const float* pValues, const ChartColor* pColors,
                               const int* pStyles)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return false;
    }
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
    return true;
}

bool TrendModel::ShowLimitLines(int nChannel, bool bFirst, bool bSecond)
{
    ChartChannel* channel = ChannelAt(nChannel);
    if (channel == nullptr) {
        return false;
    }
    channel->limits[0].shown = bFirst;
    channel->limits[1].shown = bSecond;
    return true;
}

bool TrendModel::SetScaleDecimals(int nChannel, int nDecimals)
{
    const int decimals = std::clamp(nDecimals, 0, 5);
    if (nChannel == -1) {
        m_x.scaleDecimals = decimals;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        channel->scaleDecimals = decimals;
    } else {
        return false;
    }
    return true;
}

bool TrendModel::SetReadoutDecimals(int nChannel, int nDecimals)
{
    const int decimals = std::clamp(nDecimals, 0, 8);
    if (nChannel == -1) {
        m_x.readoutDecimals = decimals;
    } else if (ChartChannel* channel = ChannelAt(nChannel)) {
        channel->readoutDecimals = decimals;
    } else {
        return false;
    }
    return true;
}

bool TrendModel::SetStacked(bool bStacked)
{
    const bool previous = m_look.stacked;
    m_look.stacked = bStacked;
    return previous;
}

bool TrendModel::SetDualScale(bool bDual)
{
    const bool previous = m_look.dualScale;
    m_look.dualScale = bDual;
    return previous;
}

int TrendModel::SetScaleChannel(int nSide, int nChannel)
{
    int& field = m_look.scaleChannel[static_cast<std::size_t>(std::clamp(nSide, 0, 1))];
    const int previous = field;
    field = nChannel < 0 ? -1 : nChannel;
    return previous;
}

bool TrendModel::ShowAxisTitles(bool bShow)
{
    const bool previous = m_look.axisTitles;
    m_look.axisTitles = bShow;
    return previous;
}

int TrendModel::SetNodeTagSize(int nRadius)
{
    const int previous = m_look.nodeTag;
    m_look.nodeTag = std::clamp(nRadius, 0, 10);
    return previous;
}

ChartColor TrendModel::SetPlotBkColor(ChartColor color)
{
    const ChartColor previous = m_look.plotBk;
    m_look.plotBk = color;
    return previous;
}

void TrendModel::SetReadoutWidths(int nCount, const int* pWidths)
{
    if (pWidths != nullptr) {
        const int count = std::clamp(nCount, 0, ReadoutWidthCount);
        std::copy(pWidths, pWidths + count, m_look.readoutWidths.begin());
    }
}

bool TrendModel::SetFixedReadoutWidths(bool bFixed)
{
    const bool previous = m_look.fixedReadoutWidths;
    m_look.fixedReadoutWidths = bFixed;
    return previous;
}

float TrendModel::StoredValue(int nChannel, int nIndex) const
{
    if (nChannel < 0 || nChannel >= MaxChannels || nIndex < 0) {
        return 0.0f;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    const auto index = static_cast<std::size_t>(nIndex);
    if (index >= channel.values.size() / static_cast<std::size_t>(ElementSize(channel.type))) {
        return 0.0f;
    }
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

std::int64_t TrendModel::SampleX(int nIndex, bool bForLabel) const
{
    if (m_x.indexAxis && !bForLabel) {
        return nIndex;
    }
    return XValue(nIndex);
}

std::string TrendModel::FormatTime(std::int64_t t) const
{
    return FormatLocalTime(t, m_x.timeFormat);
}

bool TrendModel::XAscending() const
{
    if (!m_xOrderKnown) {
        const auto count =
            std::min<std::size_t>(static_cast<std::size_t>(m_nPoints), m_xValues.size());
        m_xAscending = std::is_sorted(m_xValues.begin(),
                                      m_xValues.begin() + static_cast<std::ptrdiff_t>(count));
        m_xOrderKnown = true;
    }
    return m_xAscending;
}

int TrendModel::SelectSample(int nIndex)
{
    const int previous = m_nSelSample;
    int index = nIndex < 0 ? -1 : nIndex;
    if (index >= m_nPoints) {
        index = m_nPoints - 1;
    }
    m_nSelSample = index;
    return previous;
}

void TrendModel::ShiftYRange(int nChannel, float fMin)
{
    if (ChartChannel* channel = ChannelAt(nChannel)) {
        const float height = channel->yMax - channel->yMin;
        channel->yMin = fMin;
        channel->yMax = fMin + height;
    }
}

void TrendModel::ShiftDefaultYRange(float fMin)
{
    const float height = m_defaultScale.maximum - m_defaultScale.minimum;
    m_defaultScale.minimum = fMin;
    m_defaultScale.maximum = fMin + height;
}
