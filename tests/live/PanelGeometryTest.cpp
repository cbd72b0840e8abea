/*
 * Checks panel layout and drawing without Qt painting: PanelBands and PanelHeightFor per model,
 * and PanelXFor for the horizontal offset. DrawPanel draws onto a RecordingCanvas that keeps each
 * text with its rectangle, alignment, colour and font, plus every filled and outlined rectangle.
 * Tests then look a text up by its content and check where and how it was drawn, as exact
 * coordinates from the band geometry.
 */
#include "live/PanelGeometry.h"

#include "model/DeviceModel.h"
#include "model/ParamTexts.h"
#include "model/Texts.h"
#include "tests/common/ScopedEnvironment.h"
#include "tests/live/PanelReadings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps what the panel drew: texts with their rectangle and colour, fills.
class RecordingCanvas final : public ChartCanvas
{
public:
    struct TextCall
    {
        ChartRect rect;
        std::string text;
        // Holds combined alignment flags such as AlignRight | AlignTop.
        unsigned align;
        // Colour and font are the ones set before the Text call, not arguments of it.
        ChartColor color;
        ChartFont font;
    };
    std::vector<TextCall> texts;
    std::vector<ChartRect> fills;
    std::vector<ChartRect> outlines;

    void FillRect(const ChartRect& r, ChartColor) override { fills.push_back(r); }
    void OutlineRect(const ChartRect& r, ChartColor) override { outlines.push_back(r); }
    // Lines, pixels, ellipses, clipping and XOR lines are not checked here and are dropped.
    void Line(ChartPoint, ChartPoint, const ChartPen&) override {}
    void Pixels(std::span<const ChartPoint>, ChartColor) override {}
    void Ellipse(const ChartRect&, const ChartPen&) override {}
    void SetFont(const ChartFont& f) override { m_font = f; }
    void SetTextColor(ChartColor c) override { m_color = c; }
    void SetTextBackground(bool, ChartColor) override {}
    void Text(const ChartRect& r, std::string_view t, unsigned a) override
    {
        // Empty texts are skipped, so Find never matches them.
        if (!t.empty()) {
            texts.push_back({r, std::string(t), a, m_color, m_font});
        }
    }
    void RotatedText(ChartPoint, std::string_view) override {}
    // A fixed 7 per byte keeps widths free of fonts; a UTF-8 unit such as ℃ is three bytes, so it
    // counts 21.
    int TextWidth(std::string_view t) override { return static_cast<int>(t.size()) * 7; }
    void SetClip(const ChartRect&) override {}
    void ClearClip() override {}
    void XorLine(ChartPoint, ChartPoint, ChartColor) override {}

    // Returns the first text drawn with exactly this content, or nullptr. Tests that dereference
    // the result rely on the text having been drawn.
    const TextCall* Find(std::string_view text) const
    {
        for (const TextCall& t : texts) {
            if (t.text == text) {
                return &t;
            }
        }
        return nullptr;
    }

private:
    ChartFont m_font;
    ChartColor m_color = 0;
};

TEST(PanelGeometry, BandsFollowTheModel)
{
    struct Case
    {
        int type;
        std::vector<std::pair<int, int>> bands;
    };
    // Each pair is a band's top and bottom row; type 0 gets the same single band as LQ535.
    const Case cases[] = {
        {DeviceLQ310, {{22, 74}, {83, 135}}},
        {DeviceLQ535, {{47, 99}}},
        {DeviceLQ6000, {{20, 58}, {61, 99}, {102, 134}}},
        {DeviceLQ4720, {{20, 58}, {61, 99}, {102, 134}, {137, 169}, {172, 204}, {207, 239}}},
        {0, {{47, 99}}},
    };
    for (const Case& c : cases) {
        const std::vector<PanelBand> bands = PanelBands(c.type);
        ASSERT_EQ(bands.size(), c.bands.size()) << "type " << c.type;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            EXPECT_EQ(bands[k].top, c.bands[k].first) << "type " << c.type << " band " << k;
            EXPECT_EQ(bands[k].bottom, c.bands[k].second) << "type " << c.type << " band " << k;
        }
    }
    const std::vector<PanelBand> two = PanelBands(DeviceLQ310);
    // Value and unit rectangles sit side by side in a band: for LQ310 the value ends at 213 and
    // the unit starts at 221.
    EXPECT_EQ(two[0].value, (ChartRect{85, 20, 213, 74}));
    EXPECT_EQ(two[0].unit, (ChartRect{221, 24, 248, 76}));
    const std::vector<PanelBand> six = PanelBands(DeviceLQ4720);
    EXPECT_EQ(six[1].value.right, 189);
    // In the six-band layout the value rectangle runs from 1 to 189, where the unit rectangle
    // starts.
    EXPECT_EQ(six[2].value, (ChartRect{1, 92, 189, 134}));
    EXPECT_EQ(six[5].unit.left, 189);
    EXPECT_EQ(PanelBands(DeviceLQ6000)[2].value.top, 96);
    EXPECT_EQ(PanelHeightFor(DeviceLQ4720), 238);
    EXPECT_EQ(PanelHeightFor(DeviceLQ6000), 139);
}

TEST(PanelGeometry, PanelOffsetCentresThePicture)
{
    // The results fit half the spare width, never below zero, plus the larger of the margin and
    // 24. For example, (330 - 300) / 2 = 15 plus 24, and 33 beats 24 in the last case.
    EXPECT_EQ(PanelXFor(330, 300, 20), 15 + 24);
    EXPECT_EQ(PanelXFor(301, 300, 20), 24);
    EXPECT_EQ(PanelXFor(299, 300, 20), 24); // (299 - 300) / 2 truncates to 0: still drawn
    EXPECT_EQ(PanelXFor(200, 300, 33), 33);
}

TEST(PanelDrawing, ViolatedLowLimitIsInverted)
{
    RecordingCanvas canvas;
    DrawPanel(canvas, PanelReadings(), {DeviceLQ310, true, true});
    // Only the violated low cell is filled, from the band top 22 down to 48.
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0], (ChartRect{18, 22, 81, 48}));
    // The low limit text is drawn in the violated colour on the fill, and the high limit text in
    // the normal ink.
    EXPECT_EQ(canvas.Find("30")->color, kViolatedLimitText);
    EXPECT_EQ(canvas.Find("70")->color, kInkAutoRefreshOn);
    EXPECT_EQ(canvas.Find("Rec:50")->align, unsigned(AlignRight | AlignTop));
}

TEST(PanelDrawing, InkFollowsConnectionAndAutoRefresh)
{
    // Each state pairs connection and auto refresh with the ink the temperature reading must use.
    const std::pair<PanelState, ChartColor> cases[] = {
        {{DeviceLQ310, false, true}, kInkDisconnected},
        {{DeviceLQ310, true, false}, kInkAutoRefreshOff},
        {{DeviceLQ310, true, true}, kInkAutoRefreshOn},
    };
    for (const auto& [state, ink] : cases) {
        RecordingCanvas canvas;
        DrawPanel(canvas, PanelReadings(), state);
        EXPECT_EQ(canvas.Find("19.4")->color, ink);
    }
}

TEST(PanelDrawing, UnitsByFlagsAndModel)
{
    struct Case
    {
        int type;
        std::uint8_t flags;
        std::string unit;
    };
    // The same flags give different units by model: 0x30 is mbar on LQ313 but hPa on LQ4720.
    const Case cases[] = {
        {DeviceLQ310, 0x01, "℉"},    {DeviceLQ310, 0x02, "℃"},    {DeviceLQ313, 0x30, "mbar"},
        {DeviceLQ313, 0x10, "hPa"},  {DeviceLQ4720, 0x30, "hPa"}, {DeviceLQ4720, 0x00, "kPa"},
        {DeviceLQ4720, 0x40, "l/s"}, {DeviceLQ535, 0x00, "dB"},
    };
    for (const Case& c : cases) {
        StatusTexts s = PanelReadings();
        s.UnitFlags = c.flags;
        RecordingCanvas canvas;
        DrawPanel(canvas, s, {c.type, true, true});
        const auto* unit = canvas.Find(c.unit);
        ASSERT_NE(unit, nullptr) << c.unit << " for type " << c.type;
        // Each unit is aligned right and bottom in its rectangle.
        EXPECT_EQ(unit->align, unsigned(AlignRight | AlignBottom));
    }
}

TEST(PanelDrawing, Co2BoxUnderTheHumidityBand)
{
    RecordingCanvas canvas;
    DrawPanel(canvas, PanelReadings(), {DeviceLQ6000, true, true});
    // The CO2 label and its high limit are stacked in a box from row 102, the top of the third
    // LQ6000 band, while the reading 447 uses that band's value top of 96.
    EXPECT_EQ(canvas.Find("CO2")->rect, (ChartRect{18, 104, 81, 120}));
    EXPECT_EQ(canvas.Find("800")->rect, (ChartRect{18, 122, 81, 139}));
    EXPECT_NE(canvas.Find("PPM"), nullptr);
    EXPECT_EQ(canvas.Find("447")->rect.top, 96);
    // The box's outline reaches row 138.
    EXPECT_NE(std::find(canvas.outlines.begin(), canvas.outlines.end(), ChartRect{0, 102, 81, 139}),
              canvas.outlines.end());
}

TEST(PanelDrawing, SoundLevelMeterShowsWeightingAndDecibelLimits)
{
    StatusTexts s;
    s.NoiseText = "67.4";
    s.NoiseLowText = "30";
    s.NoiseHighText = "130";
    s.SampleLevel = 1;
    s.NoiseLevel = 1;
    RecordingCanvas canvas;
    DrawPanel(canvas, s, {DeviceLQ535, true, true});
    // SampleLevel 1 shows SLOW at the left edge and NoiseLevel 1 shows the weighting C at the
    // right. The reading fills the single band's value rectangle.
    EXPECT_EQ(canvas.Find("SLOW")->rect.left, 2);
    EXPECT_EQ(canvas.Find("C")->rect.left, 236);
    EXPECT_EQ(canvas.Find("67.4")->rect, (ChartRect{85, 45, 213, 99}));
    EXPECT_NE(canvas.Find("130"), nullptr);
}

TEST(PanelDrawing, ChineseEditionKeepsTheInstrumentsOwnWeightingWords)
{
    // The parameter list speaks Chinese; the imitated display shows what the
    // instrument itself shows.
    const ScopedEdition zh(Edition::Chinese);
    StatusTexts s;
    s.NoiseText = "67.4";
    RecordingCanvas canvas;
    DrawPanel(canvas, s, {DeviceLQ535, true, true});
    // With the levels left at 0 the panel still draws FAST and A, while FormatParams on a zeroed
    // parameter block gives the Chinese words.
    EXPECT_NE(canvas.Find("FAST"), nullptr);
    EXPECT_NE(canvas.Find("A"), nullptr);

    TestParam p{};
    const ParamTexts texts = FormatParams(&p, DeviceLQ535);
    EXPECT_EQ(texts.SampleLevelText, "快速");
    EXPECT_EQ(texts.NoiseLevelText, "A级");
}

} // namespace
