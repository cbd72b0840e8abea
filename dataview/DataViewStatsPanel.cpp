/*
 * Shows a run's statistics as a table, one row per channel whose box is checked, with the cursor
 * selection's rows appended below. SetStats, SetSelectionStats and SetChannelBoxes each store
 * their input and call Refill. Refill rebuilds m_shown and the table from all three, so they can
 * be set in any order. m_shown is also what the copy action and PreferredHeight read. SetExpanded
 * keeps the toggle button, the table's visibility and the ExpandedChanged signal in step.
 * resizeEvent places the toggle strip above the table.
 */
#include "dataview/DataViewStatsPanel.h"

#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

namespace {

constexpr int kStripHeight = 20;

// A channel keeps its row only when some checked box k maps to it through channels.channel[k].
// Only the first channels.count boxes are read, so a channel missing from the list, or one whose
// boxes are all unchecked, gives false.
bool BoxChecked(const ChannelList& channels, const std::array<bool, kDisplayChannels>& boxes,
                int channel)
{
    for (int k = 0; k < channels.count; ++k) {
        if (boxes[static_cast<std::size_t>(k)] &&
            channels.channel[static_cast<std::size_t>(k)] == channel) {
            return true;
        }
    }
    return false;
}

} // namespace

DataViewStatsPanel::DataViewStatsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatsPanel"));
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("StatsToggle"));
    m_toggle->setText(QText(TextId::StatsPanelTitle));
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setCheckable(true);
    m_toggle->setChecked(true);
    m_toggle->setArrowType(Qt::DownArrow);
    m_toggle->setAutoRaise(true);
    connect(m_toggle, &QToolButton::toggled, this, &DataViewStatsPanel::SetExpanded);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("StatsTable"));
    m_table->setFont(CellFont(EditionFace(), 14));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_table->font()).height() + 4);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setStretchLastSection(true);

    // Ctrl+C copies the whole panel, not the selected cell: the figures only
    // make sense with their header.
    auto* copy = new QAction(QText(TextId::StatsPanelCopy), m_table);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works while focus is in the table or any of its children. ActionsContextMenu
    // below also puts the same action on the right-click menu.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &DataViewStatsPanel::CopyToClipboard);
    m_table->addAction(copy);
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Builds the table from the default-constructed figures, so the header is in place before any
    // SetStats.
    Refill();
}

void DataViewStatsPanel::SetStats(const RunStats& stats)
{
    m_stats = stats;
    Refill();
}

void DataViewStatsPanel::SetSelectionStats(std::optional<RunStats> selection)
{
    m_selection = std::move(selection);
    Refill();
}

void DataViewStatsPanel::SetChannelBoxes(const ChannelList& channels,
                                         const std::array<bool, kDisplayChannels>& boxes)
{
    m_channels = channels;
    m_boxes = boxes;
    Refill();
}

void DataViewStatsPanel::Refill()
{
    // Both the range figures and the selection figures are filtered with the same predicate, so
    // the selection rows cover exactly the channels the range rows cover.
    const auto unchecked = [this](const ChannelStats& c) {
        return !BoxChecked(m_channels, m_boxes, c.channel);
    };
    RunStats shown = m_stats;
    std::erase_if(shown.channels, unchecked);
    m_shown = BuildStatsTable(shown);
    if (m_selection) {
        RunStats selected = *m_selection;
        std::erase_if(selected.channels, unchecked);
        // Each selection row's first cell, the channel column, is wrapped in the StatsSelectionRow
        // text so it can be told apart from the range row of the same channel.
        for (std::vector<std::string>& row : BuildStatsTable(selected).rows) {
            row.front() =
                QTextArgs(TextId::StatsSelectionRow, {QString::fromStdString(row.front())})
                    .toStdString();
            m_shown.rows.push_back(std::move(row));
        }
    }

    // Painting is paused while the table is cleared and every item is recreated, so it repaints
    // once and not per cell.
    m_table->setUpdatesEnabled(false);
    // clear() removes the old items and header labels, and the counts below then resize the table
    // to m_shown.
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(m_shown.header.size()));
    m_table->setRowCount(static_cast<int>(m_shown.rows.size()));
    QStringList header;
    for (const std::string& title : m_shown.header) {
        header << QString::fromStdString(title);
    }
    m_table->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < m_shown.rows.size(); ++r) {
        for (std::size_t c = 0; c < m_shown.rows[r].size(); ++c) {
            m_table->setItem(static_cast<int>(r), static_cast<int>(c),
                             new QTableWidgetItem(QString::fromStdString(m_shown.rows[r][c])));
        }
    }
    m_table->resizeColumnsToContents();
    m_table->setUpdatesEnabled(true);
}

QString DataViewStatsPanel::CopyText() const
{
    return QString::fromStdString(StatsTableTsv(m_shown));
}

void DataViewStatsPanel::CopyToClipboard() const
{
    QGuiApplication::clipboard()->setText(CopyText());
}

void DataViewStatsPanel::SetExpanded(bool expanded)
{
    // Skipping an unchanged state means ExpandedChanged fires only on a real change.
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    {
        // Blocks the button's signals while it is set from code, so toggled does not fire again
        // and re-enter this method through the constructor's connection.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(expanded);
    }
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_table->setVisible(expanded);
    emit ExpandedChanged(expanded);
}

int DataViewStatsPanel::PreferredHeight(int width) const
{
    if (!m_expanded) {
        return kStripHeight;
    }
    // An empty table still reserves one row. Example: 3 rows of 20 px, a 24 px header and a 1 px
    // frame give 20 + 24 + 60 + 2 = 106, plus the scroll bar's height when the header is wider
    // than the width minus the frame.
    const int rows = std::max(static_cast<int>(m_shown.rows.size()), 1);
    const int frame = 2 * m_table->frameWidth();
    const bool scrolls = m_table->horizontalHeader()->length() > width - frame;
    return kStripHeight + m_table->horizontalHeader()->sizeHint().height() +
           rows * m_table->verticalHeader()->defaultSectionSize() + frame +
           (scrolls ? m_table->horizontalScrollBar()->sizeHint().height() : 0);
}

void DataViewStatsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The toggle is capped at 160 px wide.
    m_toggle->setGeometry(0, 0, std::min(width(), 160), kStripHeight);
    // The height is clamped at 0 for a panel shorter than the strip.
    m_table->setGeometry(0, kStripHeight, width(), std::max(height() - kStripHeight, 0));
}
