// The chart, the list, the zoom lists and the statistics kept in step.
#include "browser/qt/RecordListModel.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/DataViewStatsPanel.h"
#include "qtcommon/QtText.h"

#include <QComboBox>
#include <QTableView>
#include <cmath>

namespace {

// Ranges a zoom list entry gives and the chart's may differ by the last bit of
// a float (a scale of its own is divided, not its top).
bool SameRange(const ChartRange& shown, const YScale& entry)
{
    // The tolerance scales with the entry's span: for 0 to 100 it is 0.001. An entry whose min
    // equals its max gets zero tolerance and needs an exact match.
    const float tolerance = 1e-5f * std::abs(entry.max - entry.min);
    return std::abs(shown.minimum - entry.min) <= tolerance &&
           std::abs(shown.maximum - entry.max) <= tolerance;
}

} // namespace

void CDataView::SetZoomEntry(QComboBox& list, int entry, int entries)
{
    // Blocks currentIndexChanged while the entries change, so matching the list to the chart never
    // runs OnXZoom or OnYZoom back into the chart.
    const QSignalBlocker block(&list);
    // An index outside the fixed entries means the chart's range matches none of them, so a custom
    // entry is appended once, after the fixed ones. With 7 entries and entry -1, a list of 7 gains
    // an eighth item and shows index 7. A later call finds 8 items and adds nothing, and a fixed
    // entry removes the custom item again.
    const bool custom = entry < 0 || entry >= entries;
    if (custom && list.count() == entries) {
        list.addItem(QText(TextId::BrowserZoomCustom));
    } else if (!custom) {
        while (list.count() > entries) {
            list.removeItem(entries);
        }
    }
    list.setCurrentIndex(custom ? entries : entry);
}

void CDataView::SyncZoomLists()
{
    if (Browser().ShownRecords() <= 0) {
        return;
    }
    const ChartWindow window = m_chart->Chart().Window();
    int x = -1;
    // The loop stops at the first entry whose span equals the chart's exactly; x stays -1 when
    // none does.
    for (int entry = 0; entry < kXZoomEntries && x < 0; ++entry) {
        const auto view = Browser().XZoom(entry);
        if (view && static_cast<double>(view->span) == window.span) {
            x = entry;
        }
    }
    int y = -1;
    for (int entry = 0; entry < kYZoomEntries && y < 0; ++entry) {
        const auto scales = Browser().YZoom(entry);
        // An entry counts only when every scale it lists matches its channel's range on the chart;
        // an entry with an empty list of scales matches.
        bool same = scales.has_value();
        for (std::size_t k = 0; same && k < scales->size(); ++k) {
            const YScale& s = (*scales)[k];
            same = SameRange(window.channels[static_cast<std::size_t>(s.channel)], s);
        }
        if (same) {
            y = entry;
        }
    }
    SetZoomEntry(*m_xZoom, x, kXZoomEntries);
    SetZoomEntry(*m_yZoom, y, kYZoomEntries);
}

void CDataView::OnDataListClicked(int viewRow)
{
    if (Browser().ShownRecords() <= 0 || viewRow < 0) {
        return;
    }
    TrendChart& chart = m_chart->Chart();
    // The clicked view row is mapped to its table row before the chart centres on it; the chart's
    // cursors after centring then drive the list selection and the statistics.
    chart.CentreOn(m_dataModel->TableRow(viewRow));
    OnChartCursors(chart.FirstCursor(), chart.SecondCursor());
}

void CDataView::OnChartCursors(int first, int second)
{
    if (Browser().ShownRecords() <= 0) {
        return;
    }
    if (first >= 0) {
        const int viewRow = m_dataModel->ViewRow(first);
        if (viewRow >= 0) {
            const QModelIndex index = m_dataModel->index(viewRow, 0);
            m_dataList->scrollTo(index);
            m_dataList->setCurrentIndex(index);
            m_dataList->selectRow(viewRow);
        }
    }
    // Selection statistics need both cursors; with either one missing they are cleared, and a
    // selection cleared this way still re-places the lists and chart.
    const bool pair = first >= 0 && second >= 0;
    const bool had = m_statsPanel->SelectionStats().has_value();
    m_statsPanel->SetSelectionStats(pair ? std::optional(m_session->StatsOfRows(first, second))
                                         : std::nullopt);
    if (pair || had) {
        // The panel's rows changed: it takes another share of the chart's height.
        PlaceListsAndChart();
    }
}
