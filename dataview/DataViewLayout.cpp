/*
 * Works out where the data list, the parameter list and the chart go, from the page's client area
 * and the anchor rectangle, for each arrangement and each choice of shown parts. It also turns a
 * device type into the legend's row count and frame height. It spreads a list's spare width over
 * its columns. Nothing here keeps state between calls.
 */
#include "dataview/DataViewLayout.h"

#include "display/DisplayChannels.h"
#include "model/DeviceModel.h"
#include "model/ModelTable.h"

#include <algorithm>

namespace {

// Corners as (left, top)-(right, bottom), right and bottom exclusive.
QRect Corners(int left, int top, int right, int bottom)
{
    // Extents that come out negative are clamped to zero, giving an empty rectangle.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

} // namespace

std::optional<DataViewRects> LayoutRects(const QRect& client, const QRect& anchor, int arrangement,
                                         bool listShown, bool trendShown, const ListWants& wants)
{
    const int left = anchor.left();
    const int top = client.top();
    const int clientRight = client.left() + client.width();
    const int clientBottom = client.top() + client.height();
    const int anchorBottom = anchor.top() + anchor.height();
    // The lists keep at least 120 pixels however small the page gets.
    const int right = std::max(clientRight, left + 120);
    const int room = right - left;
    // Example: room 800 with no wants gives max(480, 0) = 480, three fifths. A data list wanting
    // 600 beside a parameter list wanting 150 gets min(600, 649) = 600.
    const int dataWidth =
        std::max(room - 2 * room / 5, std::min(wants.dataList, room - 1 - wants.paramList));
    const int split = left + dataWidth;
    // Beside the chart the lists keep the template's width at least and leave
    // the chart three fifths of the room.
    const int besideWidth =
        std::max(anchor.width(), std::min(std::max(wants.dataList, wants.paramList), 2 * room / 5));
    const int listsRight = anchor.left() + besideWidth;

    DataViewRects r;
    if (listShown && trendShown) {
        r.listsShown = r.chartShown = true;
        if (arrangement == ArrangeHorizontal) {
            const int bottom = std::max(clientBottom, top + 120);
            // The data list takes the upper three fifths and the parameter list, one pixel lower,
            // the rest: top 0 and bottom 500 put the split at 300.
            const int y = bottom - 2 * (bottom - top) / 5;
            r.dataList = Corners(left, top, listsRight, y);
            r.paramList = Corners(left, y + 1, listsRight, bottom);
            r.chart = Corners(listsRight, top, clientRight, bottom);
        } else {
            // Vertical: the lists sit side by side down to the anchor's bottom, and the chart
            // takes the full width below.
            r.dataList = Corners(left, top, split, anchorBottom);
            r.paramList = Corners(split + 1, top, right, anchorBottom);
            r.chart = Corners(left, anchorBottom, right, clientBottom);
        }
        return r;
    }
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
    switch (MeasuredQuantityCount(deviceType)) {
    case 2:
        return 7;
    case 3:
        return HasCo2Limit(deviceType) ? 9 : 8;
    case 6:
        return 11;
    default:
        return 3;
    }
}

int LegendHeight(int deviceType, int pitch)
{
    return LegendRowCount(deviceType) * pitch + 4;
}

std::vector<int> SpreadColumns(const std::vector<int>& needed, int room, bool lastTakesRest)
{
    std::vector<int> widths = needed;
    int total = 0;
    for (const int width : needed) {
        total += width;
    }
    const int spare = room - total;
    if (widths.empty() || spare <= 0) {
        return widths;
    }
    if (lastTakesRest) {
        widths.back() += spare;
        return widths;
    }
    const int count = static_cast<int>(widths.size());
    for (int c = 0; c < count; ++c) {
        // The last columns take the odd pixels, so the sum is exactly the room.
        widths[static_cast<std::size_t>(c)] += spare / count + (c >= count - spare % count ? 1 : 0);
    }
    return widths;
}
