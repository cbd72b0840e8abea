#pragma once

#include "analysis/RunStats.h"
#include "analysis/StatsTable.h"
#include "display/DisplayChannels.h"

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QTableWidget;
class QToolButton;

// The Data View's Statistics panel: one row per channel whose box is checked,
// of statistics computed elsewhere (the page's record session) over the
// samples the list shows. A title strip with a toggle hides and shows the
// table. GUI thread only.
class DataViewStatsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DataViewStatsPanel(QWidget* parent = nullptr);

    // Shows these figures (after a load or a Browse); the panel keeps a copy.
    void SetStats(const RunStats& stats);
    // Figures of the span between the chart's two cursors, shown below the
    // range's as "Selection" rows of the same channels; none removes them.
    void SetSelectionStats(std::optional<RunStats> selection);
    const std::optional<RunStats>& SelectionStats() const { return m_selection; }
    // Which channels get a row: box k stands for channels.channel[k].
    void SetChannelBoxes(const ChannelList& channels,
                         const std::array<bool, kDisplayChannels>& boxes);

    const RunStats& Stats() const { return m_stats; }
    // The rows on show, as the table and the clipboard have them.
    const StatsTable& ShownTable() const { return m_shown; }
    // Tab-separated header and rows: what Ctrl+C puts on the clipboard.
    QString CopyText() const;
    void CopyToClipboard() const;

    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    // Height that shows the title strip and, when expanded, every row at this width (with
    // room for the horizontal scroll bar when the columns are wider).
    int PreferredHeight(int width) const;

    QTableWidget* Table() const { return m_table; }
    QToolButton* Toggle() const { return m_toggle; }

signals:
    // The table was shown or hidden: the page lays itself out again.
    void ExpandedChanged(bool expanded);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refill();

    QToolButton* m_toggle = nullptr;
    QTableWidget* m_table = nullptr;
    bool m_expanded = true;
    RunStats m_stats;
    std::optional<RunStats> m_selection;
    ChannelList m_channels;
    std::array<bool, kDisplayChannels> m_boxes{};
    StatsTable m_shown;
};
