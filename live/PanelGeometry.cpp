/*
 * Lays out the reading panel from a device type's model table row and paints it onto a
 * ChartCanvas. PanelBands stacks the bands top to bottom, each with a value and a unit rectangle.
 * PanelPainter then draws, in order, the header, the optional sound-level weightings, limit boxes
 * for the first two bands, an optional CO2 box, separators, values and units. Font and text colour
 * are canvas state carried between steps, so each step sets or restores them before the next
 * relies on them. The ink colour is fixed once per draw from the connection and auto-refresh
 * state.
 */
#include "live/PanelGeometry.h"

#include "model/ModelTable.h"
#include "model/Texts.h"
#include "model/Units.h"

#include <string>

namespace {

constexpr int kLimitBoxRight = 81;
constexpr int kLimitLabelRight = 19;
constexpr int kLimitValueLeft = 18;
constexpr int kSeparatorRight = 249;
constexpr ChartRect kHeader{1, 1, kPanelWidth, 15};

// With fewer than three bands the panel uses its large form: larger value font, taller cells and a
// label font for the limit boxes.
bool Large(int bandCount)
{
    return bandCount < 3;
}
// Half the height of a limit cell, by the font the limits are drawn in.
int CellStep(int bandCount)
{
    return Large(bandCount) ? 18 : 11;
}

// The value rectangle starts at x 85, beside the limit box, and is six value-font characters plus
// 8 pixels wide; with a width of 10 its right edge is 93 + 60 = 153. Bands from index 2 on have no
// limit box, so they start at x 1 and rise by 2 for the CO2 band or by 6 otherwise.
ChartRect ValueRect(int type, int bandCount, int k, int top, int bottom)
{
    const int w = PanelChartFont(Large(bandCount) ? LargeValueFont : ValueFont).charWidth;
    ChartRect v{85, Large(bandCount) ? top - 2 : top - 4, 93 + 6 * w, bottom};
    if (k >= 2) {
        v.left = 1;
        v.top -= (k == 2 && HasCo2Limit(type)) ? 2 : 6;
    }
    return v;
}

ChartRect UnitRect(const ChartRect& value, int k, int top, int bottom)
{
    // Unit text starts 8 pixels right of the value and runs to the panel's right edge, shifted
    // down 2; band 5 and later (flow) start right at the value's edge.
    return {k == 5 ? value.right : value.right + 8, top + 2, kPanelWidth, bottom + 2};
}

class PanelPainter
{
public:
    PanelPainter(ChartCanvas& canvas, const StatusTexts& s, const PanelState& state)
        : m_canvas(canvas), m_s(s), m_state(state),
          m_ink(PanelInk(state.connected, state.autoRefresh))
    {
    }

    void Draw()
    {
        m_canvas.SetTextBackground(false, 0);
        m_canvas.SetTextColor(m_ink);
        m_canvas.SetFont(PanelChartFont(HeaderFont));
        DrawHeader();
        const int n = PanelBandCount(m_state.type);
        if (MeasuresSoundLevel(m_state.type)) {
            DrawLevels();
        }
        // Only the large form switches to the label font; otherwise the limit labels keep the
        // header font set above.
        if (Large(n)) {
            m_canvas.SetFont(PanelChartFont(LabelFont));
        }
        const std::vector<PanelBand> bands = PanelBands(m_state.type);
        DrawLimitBoxes(bands, n);
        // The CO2 box hangs below the humidity band, so it needs at least two bands.
        if (HasCo2Limit(m_state.type) && bands.size() >= 2) {
            DrawCo2Box(bands[1].bottom, CellStep(n));
        }
        // Separators between later bands; the line between bands 0 and 1 is drawn in
        // DrawLimitBoxes.
        for (std::size_t k = 2; k < bands.size(); ++k) {
            Outline({0, bands[k - 1].bottom + 1, kSeparatorRight, bands[k - 1].bottom + 2});
        }
        DrawValues(bands, n);
        DrawUnits(bands, n);
    }

private:
    void Outline(const ChartRect& r) { m_canvas.OutlineRect(r, m_ink); }
    void Put(const ChartRect& r, std::string_view text, unsigned align)
    {
        m_canvas.Text(r, text, align);
    }

    void DrawHeader()
    {
        // Clock and record count share one header rectangle, one aligned left and one right.
        Put(kHeader, m_s.ClockText, AlignLeft | AlignTop);
        Put(kHeader, std::string(Text(TextId::LivePanelRec)) + m_s.RecCountText,
            AlignRight | AlignTop);
        Outline({0, 17, kSeparatorRight, 18});
    }

    void DrawLevels()
    {
        const ChartRect area{0, 0, kPanelWidth, PanelHeightFor(m_state.type)};
        // Only the low bit of each level counts: even gives fast or A weighting, odd gives slow or
        // C.
        Put({2, 20, area.right, area.bottom},
            Text((m_s.SampleLevel & 1) == 0 ? TextId::LivePanelFast : TextId::LivePanelSlow),
            AlignLeft | AlignTop);
        Put({236, 20, area.right + 20, area.bottom},
            Text((m_s.NoiseLevel & 1) == 0 ? TextId::LivePanelWeightA : TextId::LivePanelWeightC),
            AlignLeft | AlignTop);
    }

    void DrawLimitBoxes(const std::vector<PanelBand>& bands, int n)
    {
        // For sound-level types band 0 holds the noise limits; otherwise it holds the temperature
        // limits.
        const bool sound = MeasuresSoundLevel(m_state.type);
        if (!bands.empty()) {
            Outline({0, bands[0].top, kLimitBoxRight, bands[0].bottom});
            DrawLimitCells(bands[0].top, bands[0].bottom,
                           sound ? m_s.NoiseLowText : m_s.TempLowText,
                           sound ? m_s.NoiseLowAlarm : m_s.TempLowAlarm,
                           sound ? m_s.NoiseHighText : m_s.TempHighText,
                           sound ? m_s.NoiseHighAlarm : m_s.TempHighAlarm);
        }
        if (bands.size() >= 2) {
            const int b0 = bands[0].bottom;
            // With exactly two bands the separator sits 3 pixels below band 0, inside the 9-pixel
            // gap PanelBands leaves there; otherwise it takes 1 pixel of the 3-pixel gap.
            Outline(n == 2 ? ChartRect{0, b0 + 3, kSeparatorRight, b0 + 5}
                           : ChartRect{0, b0 + 1, kSeparatorRight, b0 + 2});
            Outline({0, bands[1].top, kLimitBoxRight, bands[1].bottom});
            DrawLimitCells(bands[1].top, bands[1].bottom, m_s.HumiLowText, m_s.HumiLowAlarm,
                           m_s.HumiHighText, m_s.HumiHighAlarm);
        }
    }

    // A limit value cell: filled with the ink and written in the face's green
    // while the limit is violated.
    void ValueCell(const ChartRect& textRect, const ChartRect& outline, const std::string& text,
                   int alarm)
    {
        // An empty value leaves only the outline, with no fill even while alarmed.
        if (!text.empty()) {
            const ChartRect cell{kLimitValueLeft, outline.top, kLimitBoxRight, textRect.bottom};
            if (alarm != 0) {
                m_canvas.FillRect(cell, m_ink);
                m_canvas.SetTextColor(kViolatedLimitText);
            }
            Put(textRect, text, AlignHCenter | AlignTop);
            // Colour goes back to the ink so later text is not drawn in the violated colour.
            m_canvas.SetTextColor(m_ink);
        }
        Outline(outline);
    }

    void DrawLimitCells(int t, int b, const std::string& low, int lowAlarm, const std::string& high,
                        int highAlarm)
    {
        // The midpoint splits the box into low and high halves; with t 22 and b 74 it is 48.
        const int m = (t + b) / 2;
        Put({0, t + 2, kLimitLabelRight, m}, Text(TextId::LivePanelLow), AlignHCenter | AlignTop);
        Outline({0, t, kLimitLabelRight, m});
        ValueCell({kLimitValueLeft, t + 2, kLimitBoxRight, m},
                  {kLimitValueLeft, t, kLimitBoxRight, m}, low, lowAlarm);
        DrawHighCell(m, b, high, highAlarm);
    }

    void DrawHighCell(int m, int b, const std::string& high, int highAlarm)
    {
        Put({0, m + 2, kLimitLabelRight, b}, Text(TextId::LivePanelHigh), AlignHCenter | AlignTop);
        // The high outline starts at m - 1, so it shares the low cell's bottom line.
        Outline({0, m - 1, kLimitLabelRight, b});
        if (!high.empty()) {
            if (highAlarm != 0) {
                m_canvas.FillRect({kLimitValueLeft, m, kLimitBoxRight, b}, m_ink);
                m_canvas.SetTextColor(kViolatedLimitText);
            }
            Put({kLimitValueLeft, m + 2, kLimitBoxRight, b}, high, AlignHCenter | AlignTop);
            m_canvas.SetTextColor(m_ink);
        }
        Outline({kLimitValueLeft, m - 1, kLimitBoxRight, b});
    }

    void DrawCo2Box(int humiBottom, int s)
    {
        const int t = humiBottom + 3;
        // The CO2 box is 2 * s + 15 tall, one pixel less than a limit box; with s 11 it runs from
        // humiBottom + 3 to 37 pixels below that.
        const int b = t + 2 * s + 15;
        const int m = (t + b) / 2;
        Outline({0, t, kLimitBoxRight, b});
        Outline({0, t, kLimitLabelRight, m});
        // The CO2 label cell is drawn only while HumiHighText is not empty.
        if (!m_s.HumiHighText.empty()) {
            Put({kLimitValueLeft, t + 2, kLimitBoxRight, m}, Text(TextId::LivePanelCo2),
                AlignHCenter | AlignTop);
            Outline({kLimitValueLeft, t, kLimitBoxRight, m});
        }
        DrawHighCell(m, b, m_s.Co2HighText, m_s.Co2HighAlarm);
    }

    // Maps a band index to its reading; index 2 is CO2 or pressure by type, and 5 and beyond fall
    // to flow.
    const std::string& ValueOf(int k) const
    {
        switch (k) {
        case 0:
            return MeasuresSoundLevel(m_state.type) ? m_s.NoiseText : m_s.TempText;
        case 1:
            return m_s.HumiText;
        case 2:
            return HasCo2Limit(m_state.type) ? m_s.Co2Text : m_s.PressText;
        case 3:
            return m_s.DiffPText;
        case 4:
            return m_s.NoiseText;
        default:
            return m_s.FlowText;
        }
    }

    void DrawValues(const std::vector<PanelBand>& bands, int n)
    {
        m_canvas.SetFont(PanelChartFont(Large(n) ? LargeValueFont : ValueFont));
        for (std::size_t k = 0; k < bands.size(); ++k) {
            Put(bands[k].value, ValueOf(static_cast<int>(k)), AlignRight | AlignTop);
        }
    }

    std::string_view PressureUnit() const
    {
        return PressureUnitName(PressureUnitIndex(m_s.UnitFlags, m_state.type), m_state.type);
    }

    void DrawUnits(const std::vector<PanelBand>& bands, int n)
    {
        const unsigned bottomRight = AlignRight | AlignBottom;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            ChartRect u = bands[k].unit;
            switch (k) {
            case 0:
                m_canvas.SetFont(PanelChartFont(MainUnitFont));
                // Low nibble 1 in UnitFlags selects Fahrenheit; any other value gives Celsius. The
                // smaller unit font is then set for all later units.
                Put(u,
                    MeasuresSoundLevel(m_state.type) ? Text(TextId::LivePanelDecibel)
                    : (m_s.UnitFlags & 0x0F) == 1    ? Text(TextId::UnitFahrenheit)
                                                     : Text(TextId::UnitCelsius),
                    bottomRight);
                m_canvas.SetFont(PanelChartFont(UnitFont));
                break;
            case 1:
                if (Large(n)) {
                    // In the large form the RH label moves down 9 so it stays clear of the percent
                    // sign at the bottom.
                    u.top += 9;
                }
                Put(u, Text(TextId::LivePanelRH), AlignRight | AlignTop);
                Put(u, Text(TextId::LivePanelPercent), bottomRight);
                break;
            case 2:
                Put(u, HasCo2Limit(m_state.type) ? Text(TextId::LivePanelPpm) : PressureUnit(),
                    bottomRight);
                break;
            case 3:
                Put(u, PressureUnit(), bottomRight);
                break;
            case 4:
                Put(u, Text(TextId::LivePanelDecibel), bottomRight);
                break;
            default:
                // Bit 6 of UnitFlags picks flow unit 0 or 1.
                Put(u, FlowUnitName((m_s.UnitFlags >> 6) & 1), bottomRight);
                break;
            }
        }
    }

    ChartCanvas& m_canvas;
    const StatusTexts& m_s;
    const PanelState& m_state;
    ChartColor m_ink;
};

} // namespace

int PanelHeightFor(int type)
{
    return ModelRowOf(type).panel.height;
}

PanelPicture PictureFor(int type)
{
    const PanelLayout& panel = ModelRowOf(type).panel;
    return {panel.picture, panel.pictureWidth, panel.pictureHeight};
}

int PanelBandCount(int type)
{
    return ModelRowOf(type).panel.bands;
}

ChartColor PanelInk(bool connected, bool autoRefresh)
{
    // A lost connection overrides the auto-refresh colour.
    if (!connected) {
        return kInkDisconnected;
    }
    return autoRefresh ? kInkAutoRefreshOn : kInkAutoRefreshOff;
}

ChartFont PanelChartFont(PanelFont font)
{
    // The PanelFont value indexes the style table directly.
    const PanelFontStyle& fontStyle = PanelFontStyles()[static_cast<std::size_t>(font)];
    return ChartFont{std::string(fontStyle.face), fontStyle.weight, fontStyle.width,
                     fontStyle.height, false};
}

int PanelXFor(int displayWidth, int pictureWidth, int previous)
{
    // Centres the picture: display 400 and picture 300 give 50 + 24 = 74. A wider picture gives a
    // negative margin, so `previous` is kept.
    const int b = (displayWidth - pictureWidth) / 2;
    return b < 0 ? previous : b + kFaceLeft;
}

std::vector<PanelBand> PanelBands(int type)
{
    const int n = PanelBandCount(type);
    const int s = CellStep(n);
    // Limit-box bands are 2 * s + 16 tall, the others 2 * s + 10: with s 11 that is 38 and 32.
    const int limitBox = 2 * s + 16;
    std::vector<PanelBand> bands;
    // Three bands with s 11 trace as band 0 at 20..58, band 1 at 61..99 and band 2 at 102..134.
    int top = n == 1 ? 47 : n == 2 ? 22 : 20;
    for (int k = 0; k < n; ++k) {
        if (k == 1) {
            // After band 0 the gap is 9 pixels with two bands and 3 otherwise; every later gap is
            // 3.
            top = bands[0].bottom + (n == 2 ? 9 : 3);
        } else if (k >= 2) {
            top = bands[static_cast<std::size_t>(k - 1)].bottom + 3;
        }
        PanelBand band;
        band.top = top;
        band.bottom = top + (k < 2 ? limitBox : 2 * s + 10);
        band.limitBox = k < 2;
        band.value = ValueRect(type, n, k, band.top, band.bottom);
        band.unit = UnitRect(band.value, k, band.top, band.bottom);
        bands.push_back(band);
    }
    return bands;
}

void DrawPanel(ChartCanvas& canvas, const StatusTexts& s, const PanelState& state)
{
    // The painter holds only references, so the canvas, texts and state must live for this call.
    PanelPainter(canvas, s, state).Draw();
}
