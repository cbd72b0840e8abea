/*
 * Turns one channel's display value into the number its printed cell shows and caches that number
 * per value. The cell text is read back with from_chars, and a direct-mapped table keyed by the
 * float's bit pattern means most repeated values skip the formatting and parsing.
 * ChannelCellNumbers runs this over a slice of a record's samples.
 */
#include "analysis/CellNumbers.h"

#include <bit>
#include <charconv>
#include <limits>

double CellNumber(const std::string& text)
{
    double v = std::numeric_limits<double>::quiet_NaN();
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // An unparsable or empty cell gives NaN, so empty cells drop out of every figure downstream.
    return r.ec == std::errc() ? v : std::numeric_limits<double>::quiet_NaN();
}

double CellNumbers::Of(const DisplayValues& values)
{
    const float v = values[static_cast<std::size_t>(m_channel)];
    // Adding 1 keeps key 0, the slots' initial value, from ever matching, even for +0.0f whose
    // bits are 0. A colliding value simply overwrites the slot.
    const std::uint64_t key = std::bit_cast<std::uint32_t>(v) + std::uint64_t{1};
    Slot& slot = m_slots[Hash(key)];
    if (slot.key != key) {
        slot.key = key;
        slot.number = CellNumber(FormatCell(m_channel, values, m_context));
    }
    return slot.number;
}

std::vector<double> ChannelCellNumbers(const TestRecord& record, int channel, int first, int count)
{
    std::vector<double> out(static_cast<std::size_t>(count));
    const DisplayContext context = DisplayContext::Of(record);
    CellNumbers cells(channel, context);
    for (int n = 0; n < count; ++n) {
        out[static_cast<std::size_t>(n)] = cells.Of(
            ComputeDisplayValues(context, record.Samples[static_cast<std::size_t>(first + n)]));
    }
    return out;
}
