#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QAbstractTableModel>
#include <vector>

// The Library view's table: one row per catalogued record. Display texts come
// from the current edition; Qt::UserRole gives the value to sort by (numbers
// and times as numbers). GUI thread only.
class LibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColumnModel,
        ColumnSerial,
        ColumnTestName,
        ColumnStart,
        ColumnEnd,
        ColumnSamples,
        ColumnExcursions,
        ColumnPath,
        ColumnCount
    };
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void SetEntries(std::vector<CatalogueEntry> entries);
    const CatalogueEntry* Entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<CatalogueEntry> m_entries;
};

// The path to open for an entry: the first one still present, else the first.
QString PathToOpen(const CatalogueEntry& entry);
