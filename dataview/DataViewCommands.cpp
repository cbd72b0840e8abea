// Export and Copy Trend To Clipboard.
#include "browser/Export.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/ExportDialog.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>

QString CDataView::ProposedExportPath() const
{
    if (!m_session->ExportPath().empty()) {
        return PathFromNative(m_session->ExportPath());
    }
    const QString folder = m_host.dataFolder ? m_host.dataFolder() : QDir::currentPath();
    const QString record = RecordPath();
    return PathFromNative(DefaultExportPath(NativeFromPath(folder), NativeFromPath(record)));
}

bool CDataView::IsShownRecordFile(const QString& path) const
{
    const QString record = RecordPath();
    return !record.isEmpty() && SameFile(NativeFromPath(record), NativeFromPath(path));
}

WriteResult CDataView::ExportTo(const QString& chosen)
{
    if (!CanExport()) {
        return {WriteError::WriteFailed};
    }
    const std::string path = TrimmedPath(NativeFromPath(chosen));
    const ExportKind kind = ExportKindOf(path);
    if (kind == ExportKind::None) {
        return {WriteError::NotAFile};
    }
    // The record is never replaced by its own export, under any of its names.
    if (IsShownRecordFile(PathFromNative(path))) {
        return {WriteError::FileNotWritable};
    }
    m_session->SetExportPath(path);
    return ExportLists(path, kind, Browser().Data(), Browser().Params());
}

void CDataView::Export()
{
    if (!CanExport()) {
        return;
    }
    const QString proposed = ProposedExportPath();
    const QString chosen =
        m_chooseSaveFile ? m_chooseSaveFile(proposed) : ChooseExportFile(this, proposed);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = PathFromNative(TrimmedPath(NativeFromPath(chosen)));
    // A name without a usable extension is neither written nor answered.
    if (ExportKindOf(NativeFromPath(path)) == ExportKind::None) {
        return;
    }
    if (IsShownRecordFile(path)) {
        QMessageBox box(
            QMessageBox::Warning, QText(TextId::AppTitle),
            QText(TextId::BrowserExportIsInput).replace(QStringLiteral("%s"), DisplayPath(path)),
            QMessageBox::Ok, this);
        box.exec();
        return;
    }
    ShowResult(ExportTo(path), path);
}

void CDataView::ShowResult(WriteResult result, const QString& path)
{
    QString text = QText(result ? TextId::BrowserExportDone : TextId::BrowserExportFailed)
                       .replace(QStringLiteral("%s"), DisplayPath(path));
    if (!result) {
        text += QStringLiteral("\n(%1)").arg(QString::fromUtf8(WriteErrorReason(result.error)));
    }
    QMessageBox box(result ? QMessageBox::Information : QMessageBox::Warning,
                    QText(TextId::AppTitle), text, QMessageBox::Ok, this);
    box.exec();
}

bool CDataView::CopyTrendToClipboard()
{
    if (!CanExport()) {
        return false;
    }
    const QImage& image = m_chart->ChartImage();
    if (image.isNull()) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setImage(image);
    return true;
}
