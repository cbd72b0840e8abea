#pragma once

#include "display/DisplayValues.h"
#include "model/TestRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The number a cell shows: its decimal text read back. NaN for an empty cell.
double CellNumber(const std::string& text);

// The number of one channel's cell for a display value. A cell depends on its
// own channel's value alone, and the decoder's values are whole tenths or
// units, so a run repeats few of them: a small table keyed by the float's bits
// spares most of the printing and reading back. `context` must outlive it.
class CellNumbers
{
public:
    CellNumbers(int channel, const DisplayContext& context) : m_channel(channel), m_context(context)
    {
    }

    double Of(const DisplayValues& values);

private:
    static constexpr std::size_t kSlots = 1024;
    struct Slot
    {
        std::uint64_t key = 0; // bits + 1; 0 is never a key
        double number = 0;
    };
    static std::size_t Hash(std::uint64_t key)
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 54) % kSlots;
    }

    int m_channel;
    const DisplayContext& m_context;
    std::array<Slot, kSlots> m_slots{};
};

// The numbers of one channel's cells for samples [first, first + count) of
// the record, as the list prints them (NaN for an empty cell). The range must
// lie within the record's samples.
std::vector<double> ChannelCellNumbers(const TestRecord& record, int channel, int first, int count);
