#include "model/TextFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

std::string FormatPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return out;
}

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,         10,         100,         1000,
                                          10000,     100000,     1000000,     10000000,
                                          100000000, 1000000000, 10000000000, 100000000000};
constexpr int kFastDecimals = 11;
__extension__ using Wide = unsigned __int128; // GCC and Clang both have it

// product x 2^-shift rounded half to even, for shift >= 1 and a product
// below 2^(bits - 1) of its type.
template <typename Unsigned> std::uint64_t RoundShifted(Unsigned product, int shift)
{
    constexpr int kBits = 8 * static_cast<int>(sizeof(Unsigned));
    if (shift >= kBits) {
        return 0; // below half of 2^shift
    }
    std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);
    const Unsigned rest = product - (static_cast<Unsigned>(whole) << shift);
    const Unsigned half = static_cast<Unsigned>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1u) != 0)) {
        ++whole;
    }
    return whole;
}

// value x 10^decimals rounded half to even, exactly, for finite values whose
// scaled magnitude fits 63 bits; false otherwise. Exact because the double is
// m x 2^e with m < 2^53, and m x 10^11 < 2^90 fits 128 bits.
bool ScaledRound(double value, int decimals, std::uint64_t& scaled)
{
    // Read off the bits rather than through frexp and ldexp: every number of
    // every export row passes here.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) {
        scaled = 0; // zero or subnormal: far below half a unit of the last decimal
        return true;
    }
    // |value| < 2^(biased - 1022); 2^63 / 10^11 > 2^26 bounds the magnitude.
    if (biased - 1022 > 26) {
        return false;
    }
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased; // value = mantissa x 2^-shift, shift >= 27
    // The lists' few decimals keep the product within 64 bits (10^3 < 2^10),
    // which is much cheaper than 128.
    scaled = decimals <= 3
                 ? RoundShifted(mantissa * kPowersOfTen[decimals], shift)
                 : RoundShifted(static_cast<Wide>(mantissa) * kPowersOfTen[decimals], shift);
    return true;
}

// Written from the end of a buffer and appended at once: every number of
// every export row passes here.
void AppendDigits(std::string& out, std::uint64_t value, int minDigits)
{
    char digits[24];
    char* first = std::end(digits);
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const char* const least = std::end(digits) - std::clamp(minDigits, 1, 20);
    while (first > least) {
        *--first = '0';
    }
    out.append(first, static_cast<std::size_t>(std::end(digits) - first));
}

} // namespace

void AppendFixed(std::string& out, double value, int decimals)
{
    std::uint64_t scaled = 0;
    if (decimals < 0 || decimals > kFastDecimals || !std::isfinite(value) ||
        !ScaledRound(value, decimals, scaled)) {
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed, std::max(decimals, 0));
        out.append(buffer, result.ptr);
        return;
    }
    // Written from the end of one buffer and appended at once: every number
    // of every export row passes here.
    char text[32];
    char* first = std::end(text);
    for (int d = 0; d < decimals; ++d) {
        *--first = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    if (decimals > 0) {
        *--first = '.';
    }
    do {
        *--first = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    if (std::signbit(value)) {
        *--first = '-';
    }
    out.append(first, static_cast<std::size_t>(std::end(text) - first));
}

std::string FormatFixed(double value, int decimals)
{
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

void AppendGeneral(std::string& out, double value)
{
    // Whole numbers below a million print as themselves in "%g" form.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e6 &&
        !(value == 0 && std::signbit(value))) {
        if (value < 0) {
            out += '-';
        }
        AppendDigits(out, static_cast<std::uint64_t>(std::fabs(value)), 1);
        return;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

std::string FormatGeneral(double value)
{
    std::string out;
    AppendGeneral(out, value);
    return out;
}

int RoundHalfUp(float value)
{
    const float r = std::floor(value + 0.5f);
    if (!(r == r)) {
        return 0;
    }
    if (r >= 2147483647.0f) {
        return 2147483647;
    }
    if (r <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(r);
}

namespace {

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string FitText(std::string_view text, std::size_t capacity)
{
    if (capacity == 0) {
        return {};
    }
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars == capacity - 1) {
            return std::string(text.substr(0, i));
        }
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        ++chars;
    }
    return std::string(text);
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits)
{
    std::string out;
    for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit); // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

std::string BytesToUtf8(const unsigned char* bytes, std::size_t maxBytes)
{
    std::string out;
    for (std::size_t i = 0; i < maxBytes && bytes[i] != 0; ++i) {
        AppendUtf8(out, bytes[i]);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > text.size()) {
                len = text.size() - i;
                cp = 0xFFFD;
            } else {
                cp = c & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    if (!IsContinuation(cc)) {
                        cp = 0xFFFD;
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
        }
        i += len;
    }
    return out;
}

std::size_t CountCodePoints(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text) {
        if (!IsContinuation(static_cast<unsigned char>(c))) {
            ++n;
        }
    }
    return n;
}
