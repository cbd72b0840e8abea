// The chart's scales, limits, texts and look.
#include "chart/TrendModel.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t NameChars = 10;
constexpr std::size_t UnitChars = 8;

} // namespace

bool TrendModel::SetXRange(float fMin, float fMax)
{
    // The negated test refuses an empty, reversed or NaN range, leaving the old one in place;
    // SetYRange and SetDefaultYRange use the same test.
    if (!(fMax > fMin)) {
        return false;
    }
    m_x.minimum = fMin;
    m_x.maximum = fMax;
    return true;
}

void TrendModel::SetXSpan(int nSpan)
{
    // Spans below one, including 0 and negatives, become 1.
    m_x.span = std::max(nSpan, 1);
}

bool TrendModel::SetXWindowSpan(double span)
{
    // NaN fails the first test because every comparison with NaN is false; infinities fail the
    // second.
    if (!(span > 0.0) || !std::isfinite(span)) {
        return false;
    }
    m_x.span = span;
    return true;
}

float TrendModel::SetXGridStep(float fStep)
{
    // The step is stored as given and the old one returned.
    const float previous = m_x.gridStep;
    m_x.gridStep = fStep;
    return previous;
}

bool TrendModel::SetChannelName(int nChannel, const char* name, const char* unit)
{
    std::string* nameField = nullptr;
    std::string* unitField = nullptr;
    // -1 addresses the x axis; any other index must be a current channel. A null text leaves its
    // field alone, and a given text is fitted with a limit one above the field's character count.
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
    // Works on the selected channel and does nothing if that index is not a current channel.
    if (ChartChannel* channel = ChannelAt(m_nSelChannel)) {
        channel->penWidth = nWidth;
        channel->penStyle = nStyle;
    }
}

ChartColor TrendModel::SetChannelColor(int nChannel, ChartColor color)
{
    // Colours may be set on any of the eight slots, allocated or not, so a colour chosen before
    // SetDataSize holds afterwards; an index outside the slots returns 0 and changes nothing.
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
        // -1 is returned for a channel that does not exist.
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
    // The sign is dropped, so -5 and 5 both store 5.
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
    // Refuses zero, negative and NaN steps, keeping the old one.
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
    // Each non-null array has to hold one entry per limit line, two in all; a null array leaves
    // that attribute of both lines as it was.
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
    // The clamp comes first, so 9 becomes 5 (8 for read-outs) and -3 becomes 0; the index is
    // checked afterwards, refusing anything that is neither -1 nor a current channel.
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
    // A side outside 0..1 is clamped onto left or right, so 5 sets the right side; any negative
    // channel becomes -1, none, and other indices are stored as given.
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
    // Radii are clamped to 0..10, so 0 turns the circles off.
    m_look.nodeTag = std::clamp(nRadius, 0, 10);
    return previous;
}

ChartColor TrendModel::SetPlotBkColor(ChartColor color)
{
    const ChartColor previous = m_look.plotBk;
    m_look.plotBk = color;
    return previous;
}

ChartColor TrendModel::SetOuterBkColor(ChartColor color)
{
    const ChartColor previous = m_look.outerBk;
    m_look.outerBk = color;
    return previous;
}

bool TrendModel::ShowReadout(bool bShow)
{
    const bool previous = m_look.readout;
    m_look.readout = bShow;
    return previous;
}

void TrendModel::SetReadoutWidths(int nCount, const int* pWidths)
{
    if (pWidths != nullptr) {
        // Copies at most nine widths from the start, the x value's width first and then the
        // channels in order; with nCount 3 only the x width and channels 0 and 1 change, the rest
        // keep their values. A null pointer changes nothing.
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

void TrendModel::ShiftYRange(int nChannel, float fMin)
{
    if (ChartChannel* channel = ChannelAt(nChannel)) {
        // Keeps the height: a range of -200..200 moved to start at 0 becomes 0..400.
        const float height = channel->yMax - channel->yMin;
        channel->yMin = fMin;
        channel->yMax = fMin + height;
    }
}

void TrendModel::ShiftDefaultYRange(float fMin)
{
    // Same as ShiftYRange, for the shared scale.
    const float height = m_defaultScale.maximum - m_defaultScale.minimum;
    m_defaultScale.minimum = fMin;
    m_defaultScale.maximum = fMin + height;
}
