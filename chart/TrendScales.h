#pragma once

#include "canvas/ChartTypes.h"
#include "chart/TrendModel.h"
#include "chart/TrendView.h"

#include <vector>

class ChartCanvas;

// The vertical scales of one layout: a column per scale beside the plot, with
// its labels, its grid lines across the plot and, where colour alone does not
// tell which curves read a scale, a stripe per curve. Stacked, each pane has
// its own; overlaid, the dual or the shared scale and a column for every other
// range. Built from the model and the geometry as they stand and used at once:
// it keeps references to both.
class TrendScales
{
public:
    TrendScales(const TrendModel& model, const ChartGeometry& geometry, const ChartFont& labelFont,
                int frame);

    // Pixels from the plot's frame to the outermost label on one side.
    int ColumnsWidth(bool rightSide) const;
    // Inside a drawing pass; leaves the text colour black.
    void Draw(ChartCanvas& canvas) const;

private:
    // One drawn vertical scale: the rect its values map onto and where its labels go.
    struct YScaleLayout
    {
        ChartRect rect;
        float minimum = 0.0f;
        float maximum = 0.0f;
        float step = 0.0f;
        int decimals = 0;
        bool rightSide = false;
        int channel = -1; // -1: the shared default scale
        // A column of its own beside the dual scales, for curves no other scale reads; it draws
        // no grid lines across the plot.
        bool extra = false;
        int offset = 0;     // pixels from the plot's frame to the column's inner edge
        int labelWidth = 0; // the widest label, by the label font's nominal width
        // The colours of the curves read against this scale, shown as stripes along it when
        // the labels' colour alone does not name every curve. Empty: no stripes.
        std::vector<ChartColor> keys;
    };
    YScaleLayout ChannelScale(int c, bool rightSide) const;
    std::vector<YScaleLayout> DrawnYScales() const;
    void AddOverlaidColumns(std::vector<YScaleLayout>& scales) const;
    int ScaleLabelWidth(const YScaleLayout& scale) const; // pixels, nominal width
    int ScaleColumnWidth(const YScaleLayout& scale) const;
    void DrawYScale(ChartCanvas& canvas, const YScaleLayout& scale) const;
    void DrawScaleKeys(ChartCanvas& canvas, const YScaleLayout& scale) const;
    void DrawSeparators(ChartCanvas& canvas, int channel, int lastVisible) const;

    const TrendModel& m_model;
    const ChartGeometry& m_geo;
    const ChartFont& m_labelFont;
    int m_charWidth;
    int m_nFrame;
    std::vector<YScaleLayout> m_scales;
};
