#include "model/Texts.h"

#include "model/TextFormat.h"
#include "model/TimeText.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

TEST(TextCatalogue, EveryTextHasItsChineseForm)
{
    // The Chinese edition has a few labels of its own (empty in English),
    // never the other way round.
    std::size_t englishOnly = 0;
    std::size_t chineseOnly = 0;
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
    EXPECT_EQ(FormatFixed(1013.25f, 1), "1013.2");
    EXPECT_EQ(FormatFixed(-0.25, 3), "-0.250");
    EXPECT_EQ(FormatGeneral(1.5f), "1.5");
    EXPECT_EQ(FormatGeneral(0.0001234), "0.0001234");
    EXPECT_EQ(FormatGeneral(1234567.0), "1.23457e+06");
    if (previous != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(TextFormatTest, RoundHalfUpAndFitText)
{
    EXPECT_EQ(RoundHalfUp(-19.5f), -19);
    EXPECT_EQ(RoundHalfUp(20.5f), 21);
    EXPECT_EQ(RoundHalfUp(-4.0f), -4);
    EXPECT_EQ(RoundHalfUp(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(FitText("abcdef", 4), "abc");
    EXPECT_EQ(FitText("温度报警值", 3), "温度");
    EXPECT_EQ(FitText("ab", 10), "ab");
}

TEST(TimeTextTest, CivilBreakdownAndFormats)
{
    const CivilTime t = BreakDownUtc(951868799); // 2000-02-29 23:59:59
    EXPECT_EQ(FormatCivilTime(t, "%m-%d-%Y %H:%M:%S"), "02-29-2000 23:59:59");
    EXPECT_EQ(FormatCivilTime(t, "%y-%m-%d"), "00-02-29");
    EXPECT_EQ(FormatCivilTime(BreakDownUtc(-1), "%Y-%m-%d %H:%M:%S"), "1969-12-31 23:59:59");
    EXPECT_EQ(CivilToSeconds(t), 951868799);
}

TEST(TextFormatTest, Utf16AndByteTextsStopAtNul)
{
    const char16_t name[] = {u'A', u'温', 0, u'X'};
    EXPECT_EQ(Utf16ToUtf8(name, 4), "A温");
    const unsigned char serial[] = {'S', 0xE9, 0, 'Z'};
    EXPECT_EQ(BytesToUtf8(serial, 4), "S\xC3\xA9");
    EXPECT_EQ(Utf8ToUtf16("A温"), u"A温");
}

} // namespace
