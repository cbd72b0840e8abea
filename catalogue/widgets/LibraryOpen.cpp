// Opening a record from the Library: its file, or the catalogue's copy of it
// when the file is on no path of this computer.
#include "catalogue/RecordCache.h"
#include "catalogue/RecordScan.h"
#include "catalogue/widgets/LibraryTableModel.h"
#include "catalogue/widgets/LibraryView.h"
#include "diag/Log.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QMessageBox>
#include <algorithm>

void LibraryView::OpenRow(int row)
{
    const CatalogueEntry* e = m_model->Entry(row);
    if (e == nullptr) {
        return;
    }
    // The catalogue's "missing" may be another computer's verdict on a shared
    // library; what counts is whether a file is here.
    const bool here = std::any_of(e->paths.begin(), e->paths.end(),
                                  [](const RecordPath& p) { return StampOf(p.path).has_value(); });
    if (!here && m_catalogue != nullptr) {
        std::string error;
        const std::filesystem::path copy =
            CacheRecordFromCatalogue(*m_catalogue, e->record.sha256, &error);
        if (!copy.empty()) {
            emit OpenFromCatalogueRequested(PathFromNative(copy.native()));
            return;
        }
        if (diag::Enabled()) {
            diag::Write(diag::Level::Warning, "catalogue",
                        "cannot open " + e->record.sha256 + " from the catalogue: " + error);
        }
        if (!m_catalogue->LastError().empty()) {
            // Kept but unusable (damaged, server away): say so rather than
            // let the file's absence stand as the reason.
            auto* box = new QMessageBox(
                QMessageBox::Warning, QText(TextId::AppTitle),
                QTextArgs(TextId::CatGetCannotRead, {QString::fromStdString(error)}),
                QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
    }
    emit OpenRequested(PathToOpen(*e));
}
