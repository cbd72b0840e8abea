/*
 * Feeds the Library table from a catalogue one page of rows at a time. SetSource and sort both
 * reset the table through ReadFirstPage, which reads the first page and the total. As the view
 * scrolls, canFetchMore and fetchMore append later pages, starting at the number of rows already
 * held. The filter and order are kept so that every page is asked for with the same ones. A map
 * from path to instrument model string lets data mark the Model column and its tooltip; it is read
 * from the saved-runs list only when that file's time or size has changed.
 */
#include "catalogue/widgets/LibraryTableModel.h"

#include "catalogue/Catalogue.h"
#include "catalogue/PendingRecords.h"
#include "device/SavedRuns.h"
#include "model/TextFormat.h"
#include "model/TimeText.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <array>
#include <iterator>

QString PathToOpen(const CatalogueEntry& entry)
{
    // A path not flagged missing wins, so a record known at two paths, one of them missing, opens
    // at the other whatever their order.
    for (const RecordPath& p : entry.paths) {
        if (!p.missing) {
            return PathFromNative(p.path);
        }
    }
    // With every path missing the first is still returned, so callers show where the record was
    // last; an entry with no paths gives an empty string.
    return entry.paths.empty() ? QString() : PathFromNative(entry.paths.front().path);
}

namespace {

// A page is a few screenfuls: small enough to read in a few milliseconds.
constexpr int kPageRows = 200;

} // namespace

void LibraryTableModel::SetSource(Catalogue* catalogue, const CatalogueFilter& filter)
{
    m_catalogue = catalogue;
    m_filter = filter;
    ReadFirstPage();
}

void LibraryTableModel::ReadFirstPage()
{
    beginResetModel();
    m_entries.clear();
    m_total = 0;
    // Read before the page, so rows shown after the reset carry the current unknown-model marks.
    ReadUnknownModels();
    if (m_catalogue != nullptr) {
        m_entries = m_catalogue->Page(m_filter, m_order, 0, kPageRows);
        // A short first page is the whole result, so Count is not asked; a full page asks Count,
        // kept no lower than the rows already read. E.g. 137 rows read gives a total of 137; 200
        // read with Count 1500 gives 1500.
        m_total = m_entries.size() < static_cast<std::size_t>(kPageRows)
                      ? static_cast<int>(m_entries.size())
                      : std::max(m_catalogue->Count(m_filter), static_cast<int>(m_entries.size()));
    }
    endResetModel();
}

void LibraryTableModel::ReadUnknownModels()
{
    // Only the download knew the instrument's model: its file cannot say it.
    const std::filesystem::path file = SavedRunsFile();
    std::error_code error;
    // Any failure to read the file's time or size clears the marks and the remembered stamp, so
    // the file is read afresh when it can be read again.
    const auto time = std::filesystem::last_write_time(file, error);
    // file_size runs only when last_write_time succeeded; the one error_code carries either
    // failure to the check below.
    const std::uintmax_t size = error ? 0 : std::filesystem::file_size(file, error);
    if (error) {
        m_unknownModels.clear();
        m_savedRunsTime = {};
        m_savedRunsSize = 0;
        return;
    }
    // Same time and size as at the last read: the map is kept as it is.
    if (time == m_savedRunsTime && size == m_savedRunsSize) {
        return;
    }
    m_unknownModels = SavedRuns(file).UnknownModelCopies();
    m_savedRunsTime = time;
    m_savedRunsSize = size;
}

bool LibraryTableModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level has rows, and there is more to read while fewer rows are held than the
    // total.
    return !parent.isValid() && m_catalogue != nullptr &&
           static_cast<int>(m_entries.size()) < m_total;
}

void LibraryTableModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent)) {
        return;
    }
    // The next page starts at the count already held and uses the same filter and order, so pages
    // join up only if the catalogue's order is stable between calls.
    std::vector<CatalogueEntry> more =
        m_catalogue->Page(m_filter, m_order, static_cast<int>(m_entries.size()), kPageRows);
    if (more.empty()) {
        m_total = static_cast<int>(m_entries.size()); // the catalogue shrank meanwhile
        return;
    }
    const int first = static_cast<int>(m_entries.size());
    // The row signals bracket the append so the view grows its rows without a reset; e.g. with 200
    // held and 200 read, rows 200 to 399 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    std::move(more.begin(), more.end(), std::back_inserter(m_entries));
    endInsertRows();
}

void LibraryTableModel::sort(int column, Qt::SortOrder order)
{
    // Ordered as the Column enum, so a column number indexes its key directly.
    static constexpr std::array<CatalogueOrder::Key, ColumnCount> kKeys{
        CatalogueOrder::Key::Model,      CatalogueOrder::Key::Serial, CatalogueOrder::Key::TestName,
        CatalogueOrder::Key::RunStart,   CatalogueOrder::Key::RunEnd, CatalogueOrder::Key::Samples,
        CatalogueOrder::Key::Excursions, CatalogueOrder::Key::Path};
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    const CatalogueOrder wanted{kKeys[static_cast<std::size_t>(column)],
                                order == Qt::DescendingOrder};
    // Same key and direction: no reload, and the rows already paged in stay.
    if (wanted.key == m_order.key && wanted.descending == m_order.descending) {
        return;
    }
    m_order = wanted;
    // A new order invalidates every page read so far, so the table restarts from the first page in
    // the catalogue's new order.
    ReadFirstPage();
}

QString LibraryTableModel::UnknownModelOf(const CatalogueEntry& entry) const
{
    for (const RecordPath& p : entry.paths) {
        // The first of the entry's paths found in the saved-runs map decides.
        if (const auto it = m_unknownModels.find(p.path); it != m_unknownModels.end()) {
            return ToQString(it->second);
        }
    }
    return {};
}

const CatalogueEntry* LibraryTableModel::Entry(int row) const
{
    // Null for any row outside those read so far; OpenRow and data both check for it.
    return row >= 0 && row < static_cast<int>(m_entries.size())
               ? &m_entries[static_cast<std::size_t>(row)]
               : nullptr;
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

// What is known of one path beyond its name: gone, or changed since first seen.
QString PathMark(const RecordPath& p)
{
    // A missing path shows only as missing, even when it is also flagged changed.
    if (p.missing) {
        return " (" + QText(TextId::CatMissing) + ")";
    }
    return p.changed ? " (" + QText(TextId::CatChanged) + ")" : QString();
}

} // namespace

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    const CatalogueEntry* e = Entry(index.row());
    if (e == nullptr || index.column() < 0 || index.column() >= ColumnCount) {
        return {};
    }
    const RecordSummary& r = e->record;
    const bool missing = e->Missing();
    if (role == Qt::ForegroundRole) {
        // Rows whose entry reports Missing are greyed in every column.
        return missing ? QVariant(QBrush(QColor(0x80, 0x80, 0x80))) : QVariant();
    }
    // The Path tooltip lists every known path, one per line, each with its own mark.
    if (role == Qt::ToolTipRole && index.column() == ColumnPath) {
        QStringList lines;
        for (const RecordPath& p : e->paths) {
            lines << DisplayPath(PathFromNative(p.path)) + PathMark(p);
        }
        return lines.join('\n');
    }
    // Looked up only for the Model column, so other columns skip the map search.
    const QString unknownModel = index.column() == ColumnModel ? UnknownModelOf(*e) : QString();
    if (role == Qt::ToolTipRole && !unknownModel.isEmpty()) {
        return ToQString(FormatPrintf(Text(TextId::DeviceUnknownModel).data(),
                                      unknownModel.toUtf8().constData()));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case ColumnModel:
        // Marked with the instrument's own name: the file reads as the first model.
        return unknownModel.isEmpty() ? ToQString(r.model)
                                      : ToQString(r.model) + " (" + unknownModel + ")";
    case ColumnSerial:
        return ToQString(r.serial);
    case ColumnTestName:
        return ToQString(r.testName);
    case ColumnStart:
        return ToQString(IsoLocalTimeText(r.runStart));
    case ColumnEnd:
        return ToQString(IsoLocalTimeText(r.runEnd));
    case ColumnSamples:
        return r.samples;
    case ColumnExcursions:
        return r.excursions;
    case ColumnPath: {
        QString path = PathToOpen(*e);
        // One mark at most: missing comes before changed, which comes before a count of the other
        // paths; e.g. three present, unchanged paths show the first with " (+2)".
        if (missing) {
            path += " (" + QText(TextId::CatMissing) + ")"; // the last known place
        } else if (std::any_of(e->paths.begin(), e->paths.end(),
                               [](const RecordPath& p) { return p.changed && !p.missing; })) {
            path += " (" + QText(TextId::CatChanged) + ")";
        } else if (e->paths.size() > 1) {
            path += QStringLiteral(" (+%1)").arg(e->paths.size() - 1);
        }
        return path;
    }
    default:
        return {};
    }
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Ordered as the Column enum, so a section number indexes its title.
    static constexpr std::array<TextId, ColumnCount> kTitles{
        TextId::CatColumnModel,      TextId::CatColumnSerial, TextId::CatColumnTestName,
        TextId::CatColumnStart,      TextId::CatColumnEnd,    TextId::CatColumnSamples,
        TextId::CatColumnExcursions, TextId::CatColumnPath};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount) {
        // Vertical headers, other roles and out-of-range sections fall back to the base class.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QText(kTitles[static_cast<std::size_t>(section)]);
}
