#pragma once

#include <QRect>
#include <optional>
#include <vector>

// Where the page puts its lists and chart. Rectangles are in the page's
// client coordinates; an empty rectangle means "hidden".
struct DataViewRects
{
    QRect dataList;
    QRect paramList;
    QRect chart;
    bool listsShown = false;
    bool chartShown = false;
};

// The arrangement radios: lists beside the chart or above it.
enum DataViewArrangement : int
{
    ArrangeHorizontal = 0,
    ArrangeVertical = 1,
};

// Widths in pixels at which the lists show every column whole; 0 asks for
// nothing beyond the form's template.
struct ListWants
{
    int dataList = 0;
    int paramList = 0;
};

// `anchor` is the hidden frame that marks where the lists begin. Nothing is
// placed (nullopt) when neither the list nor the trend is shown. The lists
// grow towards what they want as the page widens: beside the chart up to two
// fifths of the room right of the form, side by side the data list past its
// three fifths as far as the parameter list can spare.
std::optional<DataViewRects> LayoutRects(const QRect& client, const QRect& anchor, int arrangement,
                                         bool listShown, bool trendShown,
                                         const ListWants& wants = {});

// Legend rows the frame makes room for, by the model's measured quantities.
int LegendRowCount(int deviceType);
// Frame height for those rows at the channel boxes' pitch.
int LegendHeight(int deviceType, int pitch);

// Column widths for a list `room` pixels wide: each column keeps its `needed`
// width and the room left over goes evenly to all of them, or all to the last
// one. A list narrower than the columns' sum keeps the needed widths (and
// scrolls).
std::vector<int> SpreadColumns(const std::vector<int>& needed, int room, bool lastTakesRest);
