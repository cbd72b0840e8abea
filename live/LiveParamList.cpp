/*
 * Sets up the live view's parameter tables and fills them. SetUpParamList fixes a QTableView's
 * look and binds it to the shared model. FillParamList builds a device type's rows and hands them
 * to the model, cut to the row cap.
 */
#include "live/LiveParamList.h"

#include "model/ParamRows.h"
#include "qtcommon/EditionFonts.h"
#include "qtcommon/ParamListModel.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// Row cap for one list; FillParamList drops any lines past it.
constexpr std::size_t kMaxRows = 24;

} // namespace

void SetUpParamList(QTableView& view, ParamListModel& model)
{
    view.setModel(&model);
    view.setFrameShadow(QFrame::Sunken);
    view.setShowGrid(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    // Tab moves on to the next control; the arrow keys move inside the list.
    view.setTabKeyNavigation(false);
    // Rows are only selected, never numbered, so the vertical header is hidden and its section
    // size alone fixes the row height of 18 pixels.
    view.verticalHeader()->hide();
    view.setFont(CellFont(EditionFace(), 14));
    view.verticalHeader()->setDefaultSectionSize(18);
    QHeaderView* header = view.horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    view.setColumnWidth(0, 160);
    view.setColumnWidth(1, 200);
}

void FillParamList(const ParamTexts* texts, ParamListModel& list, int type)
{
    // A null pointer is replaced by a default-constructed ParamTexts, so the rows for `type` are
    // still built.
    std::vector<ParamListLine> lines =
        ParamListLines(texts != nullptr ? *texts : ParamTexts{}, type);
    if (lines.size() > kMaxRows) {
        lines.resize(kMaxRows);
    }
    list.SetLines(lines);
}
