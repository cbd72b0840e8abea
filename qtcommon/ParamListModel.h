#pragma once

#include "model/ParamRows.h"
#include "model/Texts.h"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// A parameter list as a read-only item model: a title per column over rows of
// UTF-8 cell texts. The live view shows name/content lines under catalogue
// headers; the record browser shows the record's list under its own titles
// and sorts it on a header click. GUI thread only, as every item model.
class ParamListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Orders two cells of a column: negative, zero or positive like strcmp.
    using CellOrder = std::function<int(int column, const std::string& a, const std::string& b)>;

    // No columns until SetTable.
    explicit ParamListModel(QObject* parent = nullptr);
    // Two columns headed by `nameHead` and "Content", looked up in the
    // catalogue each time they are shown.
    explicit ParamListModel(TextId nameHead, QObject* parent = nullptr);

    // Name/content lines in the two columns; the headers stay.
    void SetLines(const std::vector<ParamListLine>& lines);
    // The first two columns of each row as name/content lines.
    std::vector<ParamListLine> Lines() const;

    // Rows under fixed titles; a row shorter than the titles shows empty cells.
    void SetTable(std::vector<std::string> titles, std::vector<std::vector<std::string>> rows);
    // How sort() compares cells; without one, sort() leaves the order alone.
    void SetCellOrder(CellOrder order) { m_order = std::move(order); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Stable: rows with equal cells keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    using Head = std::variant<TextId, std::string>;

    const std::string& Cell(int row, int column) const;

    std::vector<Head> m_heads;
    std::vector<std::vector<std::string>> m_rows;
    CellOrder m_order;
};
