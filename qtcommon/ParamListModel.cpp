/*
 * Holds column heads and rows of UTF-8 cells for a Qt table view. SetLines and SetTable replace
 * the content inside a model reset, and data and headerData serve the display text. sort reorders
 * the rows with the comparison given to SetCellOrder. A head is either a catalogue id, translated
 * each time it is shown, or a fixed string.
 */
#include "qtcommon/ParamListModel.h"

#include "qtcommon/QtText.h"

#include <algorithm>

namespace {

// A row may be shorter than the titles: the missing cells are empty.
const std::string& CellOf(const std::vector<std::string>& row, int column)
{
    // The static empty string lets a missing cell be returned by reference without a dangling
    // temporary.
    static const std::string empty;
    const auto at = static_cast<std::size_t>(column);
    return at < row.size() ? row[at] : empty;
}

} // namespace

ParamListModel::ParamListModel(QObject* parent) : QAbstractTableModel(parent) {}

ParamListModel::ParamListModel(TextId nameHead, QObject* parent)
    : QAbstractTableModel(parent), m_heads{nameHead, TextId::HeadContent}
{
}

void ParamListModel::SetLines(const std::vector<ParamListLine>& lines)
{
    beginResetModel();
    // Only the rows are replaced; m_heads keeps whatever the constructor or SetTable set.
    m_rows.clear();
    m_rows.reserve(lines.size());
    for (const ParamListLine& line : lines) {
        m_rows.push_back({line.name, line.content});
    }
    endResetModel();
}

std::vector<ParamListLine> ParamListModel::Lines() const
{
    std::vector<ParamListLine> lines;
    lines.reserve(m_rows.size());
    for (int r = 0; r < rowCount(); ++r) {
        // Cells missing from short rows come back as empty strings, and columns past the second
        // are dropped.
        lines.push_back({Cell(r, 0), Cell(r, 1)});
    }
    return lines;
}

void ParamListModel::SetTable(std::vector<std::string> titles,
                              std::vector<std::vector<std::string>> rows)
{
    beginResetModel();
    // Every title becomes a fixed string head, so catalogue heads set earlier are gone after this.
    m_heads.assign(std::make_move_iterator(titles.begin()), std::make_move_iterator(titles.end()));
    m_rows = std::move(rows);
    endResetModel();
}

const std::string& ParamListModel::Cell(int row, int column) const
{
    // The row is not checked and must be below rowCount; only the column may run past a short row.
    return CellOf(m_rows[static_cast<std::size_t>(row)], column);
}

int ParamListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_heads.size());
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const
{
    // The checks reject rows and columns past the current content, while a column past a short row
    // still reads empty through CellOf.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount()) {
        return {};
    }
    return ToQString(Cell(index.row(), index.column()));
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    const Head& head = m_heads[static_cast<std::size_t>(section)];
    // get_if tells a catalogue id apart from a fixed title.
    if (const TextId* id = std::get_if<TextId>(&head)) {
        return QText(*id);
    }
    return ToQString(std::get<std::string>(head));
}

void ParamListModel::sort(int column, Qt::SortOrder order)
{
    // Without a CellOrder, or with an out-of-range column, the call returns before the layout
    // signals are emitted.
    if (!m_order || column < 0 || column >= columnCount()) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // stable_sort keeps rows with equal cells in their previous order, so sorting by one column
    // and then another keeps the first order within ties.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) {
        const int cmp = m_order(column, CellOf(a, column), CellOf(b, column));
        // Descending flips the test to cmp > 0 rather than negating the result, so equal cells
        // compare false both ways, as a strict ordering needs.
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    // Persistent indexes of a parameter list are not kept: it is re-filled
    // on every load and holds no selection worth keeping across a sort.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
