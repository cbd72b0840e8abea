/*
 * Works out where the page's data list, parameter list and chart go from the client area and the
 * anchor frame, and how tall the chart legend's frame is. The horizontal arrangement stacks the
 * two lists in the anchor's column with the chart to their right. The vertical one puts the lists
 * side by side above the anchor's bottom and the chart below them. All coordinates are in client
 * space.
 */
#include "browser/widgets/DataViewLayout.h"

#include "browser/DisplayChannels.h"
#include "model/DeviceModel.h"

#include <algorithm>

namespace {

// Corners as (left, top)-(right, bottom), right and bottom exclusive.
QRect Corners(int left, int top, int right, int bottom)
{
    // Negative spans become zero-sized rectangles and are never inverted.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

} // namespace

std::optional<DataViewRects> LayoutRects(const QRect& client, const QRect& anchor, int arrangement,
                                         bool listShown, bool trendShown)
{
    const int left = anchor.left();
    const int top = client.top();
    const int clientRight = client.left() + client.width();
    const int clientBottom = client.top() + client.height();
    const int anchorRight = anchor.left() + anchor.width();
    const int anchorBottom = anchor.top() + anchor.height();
    // The lists keep at least 120 pixels however small the page gets.
    const int right = std::max(clientRight, left + 120);
    // The data list gets 3/5 of the span and the parameter list the rest, after a one-pixel gap.
    // For example, left 0 and right 500 give split 300: the data list covers 0 to 300 and the
    // parameter list 301 to 500.
    const int split = right - 2 * (right - left) / 5;

    DataViewRects r;
    if (listShown && trendShown) {
        r.listsShown = r.chartShown = true;
        if (arrangement == ArrangeHorizontal) {
            // Vertically, too, the lists keep at least 120 pixels. The data list takes the upper
            // 3/5 above y, and the parameter list starts one pixel below it.
            const int bottom = std::max(clientBottom, top + 120);
            const int y = bottom - 2 * (bottom - top) / 5;
            r.dataList = Corners(left, top, anchorRight, y);
            r.paramList = Corners(left, y + 1, anchorRight, bottom);
            r.chart = Corners(anchorRight, top, clientRight, bottom);
        } else {
            r.dataList = Corners(left, top, split, anchorBottom);
            r.paramList = Corners(split + 1, top, right, anchorBottom);
            r.chart = Corners(left, anchorBottom, right, clientBottom);
        }
        return r;
    }
    // With the trend alone, the chart fills from the anchor's left edge to the client's right and
    // bottom edges.
    if (trendShown) {
        r.chartShown = true;
        r.chart = Corners(left, top, clientRight, clientBottom);
        return r;
    }
    if (listShown) {
        r.listsShown = true;
        r.dataList = Corners(left, top, split, clientBottom);
        r.paramList = Corners(split + 1, top, right, clientBottom);
        return r;
    }
    return std::nullopt;
}

int LegendRowCount(int deviceType)
{
    // Legend rows depend on how many quantities the model measures. Any count not listed gets 3
    // rows.
    switch (MeasuredQuantityCount(deviceType)) {
    case 2:
        return 7;
    case 3:
        return deviceType == DeviceLQ6000 ? 9 : 8;
    case 6:
        return 11;
    default:
        return 3;
    }
}

int LegendHeight(int deviceType, int pitch)
{
    // Four pixels beyond the rows themselves.
    return LegendRowCount(deviceType) * pitch + 4;
}
