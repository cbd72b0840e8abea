// The chart's data: channels of samples, their x positions and the selection.
#include "chart/TrendModel.h"

#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// One colour per channel slot, copied into all eight slots by the constructor, so a slot keeps its
// colour even while it holds no data.
constexpr ChartColor DefaultLineColors[TrendModel::MaxChannels] = {
    ChartRgb(255, 0, 0),   ChartRgb(0, 255, 0),   ChartRgb(0, 0, 255), ChartRgb(128, 0, 0),
    ChartRgb(128, 128, 0), ChartRgb(255, 0, 255), ChartRgb(0, 128, 0), ChartRgb(0, 0, 128),
};

constexpr std::size_t TimeFormatChars = 99;

// Bytes per stored element, used both to size a channel's array and, in SetDataSize, to work out
// the old array's size; None and any other code take one byte, Wide takes eight.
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

// Converts without an out-of-range cast: NaN, the only value unequal to itself, gives 0, and
// values at or beyond the type's limits give those limits, so 40000.0f as int16 stores 32767 and
// -1e10f as int32 stores the int32 minimum.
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

// Writes into element slot index * sizeof(T) by copying bytes, so the byte vector need not be
// aligned for T; callers check the index first.
template <typename T> void Store(std::vector<unsigned char>& bytes, int index, T value)
{
    std::memcpy(bytes.data() + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
}

} // namespace

// The x time format starts from the text resource and every read-out width starts at 10
// characters.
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

// Example: nPoints 70000 is cut to 65536, giving 65538 slots, two more than the capacity; an Int16
// channel then needs 131076 bytes. Every channel within the new count is made visible.
bool TrendModel::SetDataSize(int nChannels, int nPoints, const int* pTypes)
{
    if (nChannels < 1 || nChannels > MaxChannels || nPoints < 0) {
        return false;
    }
    const int capacity = std::min(nPoints, MaxPoints);
    const int oldCapacity = m_nCapacity;
    const auto slots = static_cast<std::size_t>(capacity) + 2;
    // The x positions are zeroed either way; a new vector is made only when the slot count
    // changes.
    if (capacity != oldCapacity || m_xValues.empty()) {
        m_xValues.assign(slots, 0);
    } else {
        std::fill(m_xValues.begin(), m_xValues.end(), 0);
    }
    for (int i = 0; i < nChannels; ++i) {
        ChartChannel& channel = m_channels[static_cast<std::size_t>(i)];
        std::size_t oldBytes = 0;
        if (channel.Allocated()) {
            // The old size has to be taken from the old capacity and the old type before the type
            // is replaced, since the comparison below decides whether the channel's bytes survive.
            oldBytes = static_cast<std::size_t>(oldCapacity + 2) * ElementSize(channel.type);
            if (pTypes != nullptr) {
                channel.type = CheckedType(pTypes[i]);
            }
        } else {
            channel.type = pTypes != nullptr ? CheckedType(pTypes[i]) : ChartTypeInt16;
        }
        const std::size_t newBytes = slots * ElementSize(channel.type);
        // Equal sizes keep the existing bytes, so re-sizing with the same capacity and an element
        // of the same width leaves the samples in place.
        if (newBytes != oldBytes) {
            channel.values.assign(newBytes, 0);
        }
        channel.visible = true;
    }
    // Slots beyond the new count give up their memory through a swap with an empty vector; they
    // then read as not allocated, so StoredValue returns 0 for them.
    for (int i = nChannels; i < m_nChannels; ++i) {
        std::vector<unsigned char>().swap(m_channels[static_cast<std::size_t>(i)].values);
    }
    m_nCapacity = capacity;
    m_nPoints = capacity;
    m_nChannels = nChannels;
    // An earlier sample selection may point past the new data, so it is cleared, and the x order
    // has to be checked again.
    m_nSelSample = -1;
    m_xOrderKnown = false;
    return true;
}

int TrendModel::SelectChannel(int nChannel)
{
    const int previous = m_nSelChannel;
    // An index outside the current channel count selects channel 0 rather than leaving the old
    // selection.
    m_nSelChannel = IsChannel(nChannel) ? nChannel : 0;
    return previous;
}

void TrendModel::SetValue(int nIndex, float fValue)
{
    ChartChannel& channel = m_channels[static_cast<std::size_t>(m_nSelChannel)];
    // Indices run over all capacity + 2 slots, not just DataSize.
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
    // Any change to an x value invalidates the ordering cached by XAscending.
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

float TrendModel::StoredValue(int nChannel, int nIndex) const
{
    // Checks against all eight slots and then relies on Allocated, so a slot beyond the channel
    // count reads 0; elements are copied out at index times the size of the channel's type, and
    // None and Wide read 0.
    if (nChannel < 0 || nChannel >= MaxChannels || nIndex < 0 || nIndex >= m_nCapacity + 2) {
        return 0.0f;
    }
    const ChartChannel& channel = m_channels[static_cast<std::size_t>(nChannel)];
    if (!channel.Allocated()) {
        return 0.0f;
    }
    const auto index = static_cast<std::size_t>(nIndex);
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
    // Checks only the first DataSize x values, not the two extra slots, and equal neighbours count
    // as ascending; the answer is cached until SetXValue or SetDataSize clears m_xOrderKnown.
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
    // Negative indices all clear to -1; an index at or past DataSize becomes the last sample, so
    // 150 with 100 points selects 99, and with no points any index gives -1.
    int index = nIndex < 0 ? -1 : nIndex;
    if (index >= m_nPoints) {
        index = m_nPoints - 1;
    }
    m_nSelSample = index;
    return previous;
}
