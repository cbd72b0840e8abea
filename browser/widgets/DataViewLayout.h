#pragma once

#include <QRect>
#include <optional>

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

// `anchor` is the hidden frame that marks where the lists begin. Nothing is
// placed (nullopt) when neither the list nor the trend is shown.
std::optional<DataViewRects> LayoutRects(const QRect& client, const QRect& anchor, int arrangement,
                                         bool listShown, bool trendShown);

// Legend rows the frame makes room for, by the model's measured quantities.
int LegendRowCount(int deviceType);
// Frame height for those rows at the channel boxes' pitch.
int LegendHeight(int deviceType, int pitch);
