/*
 * Little-endian loads and stores build or split a value one byte at a time with shifts, so they
 * give the same result on any host. The swap helpers reverse 2 or 4 bytes in place inside a span,
 * so applying one twice restores the original bytes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Unaligned little-/big-endian access to byte buffers. Every wire and file
// field goes through these so no code depends on struct alignment.
inline std::uint16_t LoadLE16(const std::uint8_t* p)
{
    // Bytes 0x34, 0x12 give 0x1234; the shift is done in int and then cut back to 16 bits.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLE32(const std::uint8_t* p)
{
    // Each byte is widened before it is shifted, so byte 3 moved up by 24 stays in unsigned 32-bit
    // arithmetic instead of overflowing int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v)
{
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void Swap16At(std::span<std::uint8_t> bytes, std::size_t offset)
{
    // There is no bounds check: offset + 1 must lie inside the span.
    std::uint8_t* p = bytes.data() + offset;
    const std::uint8_t t = p[0];
    p[0] = p[1];
    p[1] = t;
}

inline void Swap32At(std::span<std::uint8_t> bytes, std::size_t offset)
{
    // Outer pair first, then inner pair: AA BB CC DD becomes DD CC BB AA. Offset + 3 must lie
    // inside the span.
    std::uint8_t* p = bytes.data() + offset;
    std::uint8_t t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}
