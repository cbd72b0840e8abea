#pragma once

#include "catalogue/CatalogueTypes.h"

class Catalogue;

#include <QAbstractTableModel>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The Library view's table: one row per catalogued record. Display texts come
// from the current edition. Rows are read from the catalogue a page at a time as
// the view scrolls (canFetchMore/fetchMore) and sorted by the database, so
// opening on many records reads only the first screenful. GUI thread only.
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

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the first page of what `filter` finds in `catalogue` (not owned;
    // null empties the table). The caller keeps the catalogue alive until it
    // sets another one or null.
    void SetSource(Catalogue* catalogue, const CatalogueFilter& filter);
    // Rows read so far; Total() is how many the filter finds.
    const CatalogueEntry* Entry(int row) const;
    int Total() const { return m_total; }

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The product string of the instrument of unknown model a record was
    // downloaded from (its file reads as the first model); empty for others.
    QString UnknownModelOf(const CatalogueEntry& entry) const;

private:
    void ReadFirstPage();

    Catalogue* m_catalogue = nullptr;
    CatalogueFilter m_filter;
    CatalogueOrder m_order;
    int m_total = 0;
    std::vector<CatalogueEntry> m_entries;
    // Downloads of instruments of unknown model, by path (device/SavedRuns.h),
    // read again only when the list's file changed: a search or a sort must
    // not read and resolve every saved run.
    std::map<std::string, std::string> m_unknownModels;
    std::filesystem::file_time_type m_savedRunsTime{};
    std::uintmax_t m_savedRunsSize = 0;
    void ReadUnknownModels();
};

// The path to open for an entry: the first one still present, else the first.
QString PathToOpen(const CatalogueEntry& entry);
