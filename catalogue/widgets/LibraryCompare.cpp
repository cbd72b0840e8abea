// The Library view's part in studies: several records chosen for "Compare",
// and the positions studies give records, kept in the catalogue.
#include "catalogue/RecordScan.h"
#include "catalogue/widgets/LibraryTableModel.h"
#include "catalogue/widgets/LibraryView.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <algorithm>

// selectedRows comes in selection order. Sorting by row makes the paths follow the table's order,
// and rows with no entry are skipped.
QStringList LibraryView::SelectedPaths() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : rows) {
        if (const CatalogueEntry* e = m_model->Entry(index.row())) {
            paths << PathToOpen(*e);
        }
    }
    return paths;
}

void LibraryView::CompareSelected()
{
    const QStringList paths = SelectedPaths();
    // With nothing selected, no comparison is requested.
    if (!paths.isEmpty()) {
        emit CompareRequested(paths);
    }
}

void LibraryView::ShowContextMenu(const QPoint& at)
{
    const QModelIndex index = m_table->indexAt(at);
    // A right-click outside any row shows no menu.
    if (!index.isValid()) {
        return;
    }
    QMenu menu(this);
    // Open acts on the clicked row, while Compare acts on the whole selection, which need not
    // include that row.
    menu.addAction(QText(TextId::CatOpenRecord), this, [this, row = index.row()] { OpenRow(row); });
    QAction* compare =
        menu.addAction(QText(TextId::CatCompare), this, &LibraryView::CompareSelected);
    compare->setEnabled(!SelectedPaths().isEmpty());
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

QString LibraryView::Position(const QString& path)
{
    if (!m_catalogue) {
        return {};
    }
    // Positions are keyed by content hash, so any file with the same bytes finds the same
    // position. A file that cannot be read gives an empty string.
    const std::string sha256 = Sha256OfFile(FsPathFromPath(path));
    return sha256.empty() ? QString() : QString::fromStdString(m_catalogue->Position(sha256));
}

bool LibraryView::KeepPosition(const QString& path, const QString& label, QString* error)
{
    if (!m_catalogue) {
        *error = m_unavailable->text();
        return false;
    }
    const std::string sha256 = Sha256OfFile(FsPathFromPath(path));
    if (sha256.empty() || !m_catalogue->SetPosition(sha256, label.toStdString())) {
        *error = QString::fromStdString(m_catalogue->LastError());
        return false;
    }
    return true;
}
