/*
 * Checks that the text catalogue has a Chinese form for every entry, that number formatting
 * ignores the C locale and matches std::to_chars digit for digit, and covers rounding, text
 * fitting, UTC calendar breakdown and text conversions. The formatting check compares thousands of
 * seeded random values plus hand-picked edge cases at each of 0 to 12 decimals.
 */
#include "model/Texts.h"

#include "model/TextFormat.h"
#include "model/TimeText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

TEST(TextCatalogue, EveryTextHasItsChineseForm)
{
    // The Chinese edition has a few labels of its own (empty in English),
    // never the other way round.
    std::size_t englishOnly = 0;
    std::size_t chineseOnly = 0;
    // Counts entries that exist in only one edition; an English-only entry also fails the
    // per-entry check just below.
    for (std::size_t i = 0; i < TextCount(); ++i) {
        const bool en = !TextAt(i, Edition::English).empty();
        const bool zh = !TextAt(i, Edition::Chinese).empty();
        EXPECT_TRUE(zh) << "no Chinese for \"" << TextAt(i, Edition::English) << "\"";
        englishOnly += en && !zh;
        chineseOnly += zh && !en;
    }
    EXPECT_EQ(englishOnly, 0u);
    EXPECT_LE(chineseOnly, 4u) << "only dialog hints are Chinese-only";
}

TEST(TextFormatTest, NumbersUseADecimalPointWhateverTheLocale)
{
    // Qt programs adopt the user's locale; a decimal comma must not leak in.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // A German numeric locale uses a decimal comma. If that locale is not installed, setlocale
    // returns null, the checks run in the current locale and nothing is restored.
    EXPECT_EQ(FormatFixed(1013.25f, 1), "1013.2");
    EXPECT_EQ(FormatFixed(-0.25, 3), "-0.250");
    EXPECT_EQ(FormatGeneral(1.5f), "1.5");
    EXPECT_EQ(FormatGeneral(0.0001234), "0.0001234");
    // General form keeps six significant digits, so 1234567 becomes 1.23457e+06.
    EXPECT_EQ(FormatGeneral(1234567.0), "1.23457e+06");
    if (previous != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

// The exports' own fixed-point digits must be the library's to the last
// digit: ties, values that round to zero, the edges of the fast path and
// values past it, over every number of decimals.
TEST(TextFormatTest, FixedDigitsMatchTheLibraryExactly)
{
    // The reference is std::to_chars: fixed form with the given decimals, and general form with
    // precision 6, which is printf's %g default. The 400-byte buffer fits 1e300 in fixed form with
    // 12 decimals.
    auto reference = [](double v, int decimals, std::chars_format form) {
        char buffer[400];
        const auto r = form == std::chars_format::fixed
                           ? std::to_chars(buffer, buffer + sizeof buffer, v, form, decimals)
                           : std::to_chars(buffer, buffer + sizeof buffer, v, form, 6);
        return std::string(buffer, r.ptr);
    };
    std::vector<double> values = {0.0,      -0.0,   0.25,     2.5,          -2.5,     0.125,
                                  0.375,    1e-300, -0.04,    -0.05,        1013.25f, 67108863.75,
                                  6.8e7,    -6.8e7, 1e300,    5e-324,       0.1,      1.0 / 3.0,
                                  1e15,     99.95f, -273.15f, 400.0,        1300.0,   123456.0,
                                  999999.0, 1e6,    -12.0,    std::nan(""), INFINITY, -INFINITY};
    // A fixed seed gives the same 20000 values on every run.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Floats as the instruments give them, and doubles as statistics do.
        const double scale = std::pow(10.0, static_cast<int>(random() % 12) - 4);
        const double v = (static_cast<double>(random() % 2000001) - 1000000.0) / 1000.0 * scale;
        // Even steps pass through float, giving the float-to-double values that instrument
        // readings produce.
        values.push_back(i % 2 == 0 ? static_cast<double>(static_cast<float>(v)) : v);
    }
    for (const double v : values) {
        for (int decimals = 0; decimals <= 12; ++decimals) {
            ASSERT_EQ(FormatFixed(v, decimals), reference(v, decimals, std::chars_format::fixed))
                << "value " << v << ", " << decimals << " decimals";
        }
        ASSERT_EQ(FormatGeneral(v), reference(v, 6, std::chars_format::general)) << v;
    }
}

TEST(TextFormatTest, RoundHalfUpAndFitText)
{
    // Halves round upward, so −19.5 gives −19 and 20.5 gives 21. NaN gives 0.
    EXPECT_EQ(RoundHalfUp(-19.5f), -19);
    EXPECT_EQ(RoundHalfUp(20.5f), 21);
    EXPECT_EQ(RoundHalfUp(-4.0f), -4);
    EXPECT_EQ(RoundHalfUp(std::numeric_limits<float>::quiet_NaN()), 0);
    // The limit counts characters including one kept spare, so 4 keeps "abc" and 3 keeps two
    // Chinese characters even though they are six UTF-8 bytes.
    EXPECT_EQ(FitText("abcdef", 4), "abc");
    EXPECT_EQ(FitText("温度报警值", 3), "温度");
    EXPECT_EQ(FitText("ab", 10), "ab");
}

TEST(TimeTextTest, CivilBreakdownAndFormats)
{
    // 951868799 is a leap day, and −1 checks that times before 1970 break down correctly.
    const CivilTime t = BreakDownUtc(951868799); // 2000-02-29 23:59:59
    EXPECT_EQ(FormatCivilTime(t, "%m-%d-%Y %H:%M:%S"), "02-29-2000 23:59:59");
    EXPECT_EQ(FormatCivilTime(t, "%y-%m-%d"), "00-02-29");
    EXPECT_EQ(FormatCivilTime(BreakDownUtc(-1), "%Y-%m-%d %H:%M:%S"), "1969-12-31 23:59:59");
    EXPECT_EQ(CivilToSeconds(t), 951868799);
}

TEST(TextFormatTest, Utf16AndByteTextsStopAtNul)
{
    // Conversion stops at the NUL, so the trailing X or Z never appears. The byte 0xE9 is taken as
    // Latin-1 and becomes C3 A9 in UTF-8.
    const char16_t name[] = {u'A', u'温', 0, u'X'};
    EXPECT_EQ(Utf16ToUtf8(name, 4), "A温");
    const unsigned char serial[] = {'S', 0xE9, 0, 'Z'};
    EXPECT_EQ(BytesToUtf8(serial, 4), "S\xC3\xA9");
    EXPECT_EQ(Utf8ToUtf16("A温"), u"A温");
}

} // namespace
