/*
 * Walks a HID report descriptor item by item, tracking report size, count and id through Push and
 * Pop. It sums the bits each input and output main item adds per report id, then returns the
 * largest report of each direction in bytes.
 */
#include "device/ReportDescriptor.h"

#include <algorithm>
#include <map>

namespace {

struct Bits
{
    std::uint64_t input = 0;
    std::uint64_t output = 0;
};

// Item data is little-endian: bytes 34 12 give 0x1234.
std::uint32_t ItemValue(std::span<const std::uint8_t> d, std::size_t at, std::size_t size)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        v |= static_cast<std::uint32_t>(d[at + i]) << (8 * i);
    }
    return v;
}

std::size_t BytesOf(std::uint64_t bits)
{
    // Rounds bits up to bytes and adds the id byte: size 8 and count 60 give 480 bits, which is 60
    // bytes, so 61.
    return bits == 0 ? 0 : static_cast<std::size_t>((bits + 7) / 8) + 1;
}

} // namespace

ReportLengths ParseReportLengths(std::span<const std::uint8_t> d)
{
    // Global items survive Push/Pop only as far as we need: size, count, id.
    struct Globals
    {
        std::uint32_t reportSize = 0;
        std::uint32_t reportCount = 0;
        std::uint32_t reportId = 0;
    };
    Globals g;
    Globals stack[8];
    int depth = 0;
    std::map<std::uint32_t, Bits> reports;

    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        // A long item's byte 1 is its data length, which follows a 3-byte header.
        if (prefix == 0xFE) { // long item: skip it whole
            if (i + 2 >= d.size()) {
                break;
            }
            i += 3 + d[i + 1];
            continue;
        }
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // A truncated item ends the walk; what was summed so far still counts.
        if (i + 1 + size > d.size()) {
            break;
        }
        const std::uint32_t value = ItemValue(d, i + 1, size);
        switch (prefix & 0xFC) {
        case 0x74:
            g.reportSize = value;
            break;
        case 0x94:
            g.reportCount = value;
            break;
        case 0x84:
            g.reportId = value;
            break;
        case 0xA4:
            // Pushes past depth 8 and pops on an empty stack are ignored rather than overflowing
            // the stack.
            if (depth < 8) {
                stack[depth++] = g;
            }
            break;
        case 0xB4:
            if (depth > 0) {
                g = stack[--depth];
            }
            break;
        case 0x80:
            reports[g.reportId].input += std::uint64_t{g.reportSize} * g.reportCount;
            break;
        case 0x90:
            reports[g.reportId].output += std::uint64_t{g.reportSize} * g.reportCount;
            break;
        default:
            break;
        }
        i += 1 + size;
    }

    ReportLengths out;
    for (const auto& [id, bits] : reports) {
        out.input = std::max(out.input, BytesOf(bits.input));
        out.output = std::max(out.output, BytesOf(bits.output));
    }
    return out;
}
