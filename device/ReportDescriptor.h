#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The longest input and output report a HID report descriptor declares, in
// bytes with the report id byte (always counted, as the report buffers carry
// it even when the device uses no ids). 0 when the descriptor declares none.
struct ReportLengths
{
    std::size_t input = 0;
    std::size_t output = 0;
};

ReportLengths ParseReportLengths(std::span<const std::uint8_t> descriptor);
