#include "catalogue/widgets/LibraryTableModel.h"

#include "model/TimeText.h"
#include "qtcommon/QtText.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <array>

QString PathToOpen(const CatalogueEntry& entry)
{
    for (const RecordPath& p : entry.paths) {
        if (!p.missing) {
            return QFile::decodeName(p.path.c_str());
        }
    }
    return entry.paths.empty() ? QString() : QFile::decodeName(entry.paths.front().path.c_str());
}

void LibraryTableModel::SetEntries(std::vector<CatalogueEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

const CatalogueEntry* LibraryTableModel::Entry(int row) const
{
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

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    const CatalogueEntry* e = Entry(index.row());
    if (e == nullptr || index.column() < 0 || index.column() >= ColumnCount) {
        return {};
    }
    const RecordSummary& r = e->record;
    const bool missing = e->Missing();
    if (role == Qt::ForegroundRole) {
        return missing ? QVariant(QBrush(QColor(0x80, 0x80, 0x80))) : QVariant();
    }
    if (role == Qt::ToolTipRole && index.column() == ColumnPath) {
        QStringList lines;
        for (const RecordPath& p : e->paths) {
            lines << QFile::decodeName(p.path.c_str()) +
                         (p.missing ? " (" + QText(TextId::CatMissing) + ")" : QString());
        }
        return lines.join('\n');
    }
    if (role != Qt::DisplayRole && role != kSortRole) {
        return {};
    }
    const bool sort = role == kSortRole;
    const std::string_view format = Text(TextId::ListTimeFormat);
    switch (index.column()) {
    case ColumnModel:
        return ToQString(r.model);
    case ColumnSerial:
        return ToQString(r.serial);
    case ColumnTestName:
        return ToQString(r.testName);
    case ColumnStart:
        return sort ? QVariant(qint64(r.runStart)) : ToQString(FormatLocalTime(r.runStart, format));
    case ColumnEnd:
        return sort ? QVariant(qint64(r.runEnd)) : ToQString(FormatLocalTime(r.runEnd, format));
    case ColumnSamples:
        return r.samples;
    case ColumnExcursions:
        return r.excursions;
    case ColumnPath: {
        QString path = PathToOpen(*e);
        if (missing) {
            path += " (" + QText(TextId::CatMissing) + ")";
        } else if (e->paths.size() > 1 && !sort) {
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
    static constexpr std::array<TextId, ColumnCount> kTitles{
        TextId::CatColumnModel,      TextId::CatColumnSerial, TextId::CatColumnTestName,
        TextId::CatColumnStart,      TextId::CatColumnEnd,    TextId::CatColumnSamples,
        TextId::CatColumnExcursions, TextId::CatColumnPath};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QText(kTitles[static_cast<std::size_t>(section)]);
}
