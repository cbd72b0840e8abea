/*
 * Item model that reads its cells from a stored RecordTable each time a view asks, mapping view
 * rows to table rows through m_order. m_order is empty while the rows are in table order, and
 * there the mapping is the identity. SetTable clears both the order and the cell marker. sort
 * builds a new order and remaps persistent indexes, so selections follow their table rows. The
 * marker is asked by table row, so marks stay with their cells after a sort.
 */
#include "browser/qt/RecordListModel.h"

#include "browser/qt/ListSort.h"

RecordListModel::RecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordListModel::SetTable(const RecordTable& table)
{
    beginResetModel();
    m_table = table;
    m_order.clear();
    // Marks from the marker being dropped belong to the old table, so the marker is cleared with
    // it.
    m_marker = {};
    endResetModel();
}

void RecordListModel::SetCellMarker(CellMarker marker)
{
    m_marker = std::move(marker);
    // Only colour and tip are repainted. An empty table is skipped, because index(-1, ...) would
    // not be a valid corner.
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::ToolTipRole});
    }
}

int RecordListModel::TableRow(int viewRow) const
{
    // When no sort is in place, or the row is out of range, the row is returned unchanged.
    if (m_order.empty() || viewRow < 0 || viewRow >= static_cast<int>(m_order.size())) {
        return viewRow;
    }
    return m_order[static_cast<std::size_t>(viewRow)];
}

int RecordListModel::ViewRow(int tableRow) const
{
    if (m_order.empty()) {
        return tableRow;
    }
    // Linear search over the order; -1 means that table row is not in it.
    const auto it = std::find(m_order.begin(), m_order.end(), tableRow);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.RowCount();
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.ColumnCount();
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::ForegroundRole || role == Qt::ToolTipRole) {
        const CellMark* mark = m_marker ? m_marker(TableRow(index.row()), index.column()) : nullptr;
        if (mark == nullptr) {
            return {};
        }
        return role == Qt::ForegroundRole ? QVariant(mark->colour) : QVariant(mark->tip);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(m_table.Cell(TableRow(index.row()), index.column()));
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Rows are numbered 1 to n by view position, so after a sort the numbers still run from
        // the top down.
        return section + 1;
    }
    return QString::fromStdString(m_table.Title(section));
}

void RecordListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_table.ColumnCount()) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The table rows of persistent indexes are taken while the old order still holds, before
    // m_order is replaced.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> tableRows;
    for (const QModelIndex& index : before) {
        tableRows.push_back(TableRow(index.row()));
    }
    m_order = SortedRowOrder(m_table.RowCount(), column, order,
                             [this](int r, int c) { return m_table.Cell(r, c); });
    // Inverse of the new order. For example, m_order {2, 0, 1} gives viewOf {1, 2, 0}.
    std::vector<int> viewOf(m_order.size());
    for (std::size_t v = 0; v < m_order.size(); ++v) {
        viewOf[static_cast<std::size_t>(m_order[v])] = static_cast<int>(v);
    }
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int tableRow = tableRows[static_cast<std::size_t>(i)];
        // Each persistent index keeps its column and moves to its table row's new view position.
        after.push_back(index(viewOf[static_cast<std::size_t>(tableRow)], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
