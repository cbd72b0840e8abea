/*
 * Item model over a private copy of a list's titles and cells. SetList refills everything inside a
 * model reset. The views read cells and headers from the copies, and sort reorders the stored rows
 * themselves, so after a sort the rows' positions are the only record of the order.
 */
#include "ParamListModel.h"

#include "ListSort.h"

ParamListModel::ParamListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ParamListModel::SetList(const ListSource& list)
{
    // The reset tells attached views to drop everything they know before the vectors change.
    beginResetModel();
    m_titles.clear();
    m_rows.clear();
    for (int c = 0; c < list.ColumnCount(); ++c) {
        m_titles.push_back(QString::fromStdString(list.Title(c)));
    }
    for (int r = 0; r < list.RowCount(); ++r) {
        std::vector<std::string> row;
        // Each row gets exactly one cell per column, which data relies on when it indexes with a
        // column below columnCount.
        for (int c = 0; c < list.ColumnCount(); ++c) {
            row.push_back(list.Cell(r, c));
        }
        m_rows.push_back(std::move(row));
    }
    endResetModel();
}

int ParamListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const
{
    // Indexes from a view that has not yet caught up with a smaller list are rejected here, not
    // read out of range.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount()) {
        return {};
    }
    return QString::fromStdString(
        m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]);
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the column titles are given; rows have no header text.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_titles.size()) {
        return {};
    }
    return m_titles[section];
}

void ParamListModel::sort(int column, Qt::SortOrder order)
{
    // A column out of range leaves the order unchanged and sends no layout signals.
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // Views must hear of the layout change before any row moves.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order_ = SortedRowOrder(rowCount(), column, order, [this](int r, int c) {
        return m_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    });
    std::vector<std::vector<std::string>> sorted;
    sorted.reserve(m_rows.size());
    // Rows are moved, not copied, into their sorted places. Each source row is used exactly once,
    // since the order is a permutation.
    for (const int r : order_) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(r)]));
    }
    m_rows = std::move(sorted);
    // Persistent indexes of a parameter list are not kept: it is re-filled
    // on every load and holds no selection worth keeping across a sort.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
