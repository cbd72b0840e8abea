/*
 * Serves a flat two-column table of parameter lines to a Qt view. SetUpParamList attaches the
 * model and fixes the view's look. FillParamList builds the lines for an instrument type and
 * passes them to SetLines, which resets the model so that attached views reload every row. Column
 * 0 shows each line's name and column 1 its content, both converted from UTF-8.
 */
#include "ParamListModel.h"

#include "EditionFonts.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// FillParamList keeps at most this many lines and drops any beyond them.
constexpr std::size_t kMaxRows = 24;

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CParamListModel::CParamListModel(TextId nameHead, QObject* parent)
    : QAbstractTableModel(parent), m_nameHead(nameHead)
{
}

void CParamListModel::SetLines(std::vector<ParamListLine> lines)
{
    // A full reset rather than row inserts, so views discard their old indexes before the vector
    // is replaced.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

int CParamListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; no item has children.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int CParamListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CParamListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole ||
        static_cast<std::size_t>(index.row()) >= m_lines.size()) {
        return {};
    }
    const ParamListLine& line = m_lines[static_cast<std::size_t>(index.row())];
    return ToQString(index.column() == 0 ? line.name : line.content);
}

QVariant CParamListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // Section 0 takes the heading given at construction, and every other section takes the content
    // heading.
    return ToQString(Text(section == 0 ? m_nameHead : TextId::HeadContent));
}

void SetUpParamList(QTableView& view, CParamListModel& model)
{
    view.setModel(&model);
    view.setFrameShadow(QFrame::Sunken);
    view.setShowGrid(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    view.verticalHeader()->hide();
    view.setFont(CellFont(EditionFace(), 14));
    view.verticalHeader()->setDefaultSectionSize(18);
    QHeaderView* header = view.horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    view.setColumnWidth(0, 160);
    view.setColumnWidth(1, 200);
}

void FillParamList(const ParamTexts* texts, CParamListModel& list, int type)
{
    // A null texts pointer is read as an empty ParamTexts.
    std::vector<ParamListLine> lines =
        ParamListLines(texts != nullptr ? *texts : ParamTexts{}, type);
    if (lines.size() > kMaxRows) {
        lines.resize(kMaxRows);
    }
    list.SetLines(std::move(lines));
}
