#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// printf-style formatting into a std::string. Only for %s/%d/%u/%x-style
// conversions: floating-point numbers go through FormatFixed/FormatGeneral,
// which never take a decimal comma from the process locale.
std::string FormatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "%.<decimals>f" and "%g" with a decimal point whatever the locale.
std::string FormatFixed(double value, int decimals);
std::string FormatGeneral(double value);
// FormatFixed appended to `out`, the same text to the last digit (the exact
// binary value rounded half to even), without a temporary string: the
// exports format a quarter of a million cells this way.
void AppendFixed(std::string& out, double value, int decimals);
void AppendGeneral(std::string& out, double value);

// Whole numbers are shown rounded half up: floor(v + 0.5).
int RoundHalfUp(float value);

// Cuts a UTF-8 text to what a field of `capacity` characters (NUL included)
// holds, never splitting a character.
std::string FitText(std::string_view text, std::size_t capacity);

// UTF-16 text of at most `maxUnits` code units, ending at the first NUL.
std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits);
// One byte per character (each byte widened to the code point of its value),
// ending at the first NUL.
std::string BytesToUtf8(const unsigned char* bytes, std::size_t maxBytes);
void AppendUtf8(std::string& out, char32_t codePoint);
std::u16string Utf8ToUtf16(std::string_view text);
std::size_t CountCodePoints(std::string_view text);
