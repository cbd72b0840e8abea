#pragma once

#include "display/RecordTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <functional>
#include <vector>

// The data list as an item model: the cells of the rows in range are made
// from the record when a view asks for them, so a full record costs no
// stored texts. Sorting keeps a row order over the table's rows.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A cell shown in its own text colour with a tip, e.g. a value out of its limit.
    struct CellMark
    {
        QColor colour;
        QString tip;
    };
    // Asked by table row (record order) and column; null leaves the cell plain. The marker
    // must outlive its use here: SetTable and SetCellMarker replace it.
    using CellMarker = std::function<const CellMark*(int tableRow, int column)>;

    explicit RecordListModel(QObject* parent = nullptr);

    // Shows a new table (after a load or a Browse); the order returns to the
    // record's.
    void SetTable(const RecordTable& table);
    const RecordTable& Table() const { return m_table; }
    // The table row shown at a view row, and the reverse.
    int TableRow(int viewRow) const;
    int ViewRow(int tableRow) const;
    // The marks of the table now shown; the views repaint.
    void SetCellMarker(CellMarker marker);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    RecordTable m_table;
    std::vector<int> m_order; // empty while in record order
    CellMarker m_marker;
};
