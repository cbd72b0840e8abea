#pragma once

#include "canvas/ChartTypes.h"
#include "chart/TrendModel.h"
#include "chart/TrendView.h"

#include <string>

class ChartCanvas;

// The chart's axes as the view stands: the x axis with its grid and labels
// (one or two rows of them), the vertical scales, the limit lines and the
// axis titles. Built where the view draws and used at once: it keeps a
// reference to the view.
class TrendAxes
{
public:
    TrendAxes(const TrendView& view, int frame, int timeLabelLines);

    // Inside a drawing pass, over the backgrounds and under the curves.
    void Draw(ChartCanvas& canvas) const;

private:
    std::string XLabelText(float v) const;
    int XLabelWidth(const std::string& text) const;
    void DrawXLabel(ChartCanvas& canvas, const ChartRect& box, const std::string& text) const;
    void DrawXAxis(ChartCanvas& canvas) const;
    void DrawLimitLines(ChartCanvas& canvas) const;
    void DrawAxisTitles(ChartCanvas& canvas) const;

    const TrendView& m_view;
    const TrendModel& m_model;
    const ChartGeometry& m_geo;
    const ChartFont& m_labelFont;
    const ChartFont& m_titleFont;
    int m_charWidth;
    int m_nFrame;
    int m_nTimeLabelLines;
};
