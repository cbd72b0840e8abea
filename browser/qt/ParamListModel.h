/*
 * Qt table model over owned copies of a parameter list: m_titles gives the column count and column
 * headers, and m_rows holds one vector of cells per row. SetList replaces both inside a model
 * reset. sort rearranges m_rows with the same comparison as the data list.
 */
#pragma once

#include "ListSource.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

// A two-column parameter list ("Record Parameters" / "Content") as an item
// model, sortable like the data list.
class ParamListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ParamListModel(QObject* parent = nullptr);

    void SetList(const ListSource& list);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QStringList m_titles;
    // Each row's length equals m_titles.size() as of the last SetList.
    std::vector<std::vector<std::string>> m_rows;
};
