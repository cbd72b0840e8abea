// Export and Copy Trend To Clipboard.
#include "browser/Export.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/ExportDialog.h"
#include "qtcommon/LastFolders.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>

QString CDataView::ProposedExportPath() const
{
    // A path kept from an earlier export in this session is proposed again; otherwise the default
    // is built from the start folder and the record's path.
    if (!m_session->ExportPath().empty()) {
        return PathFromNative(m_session->ExportPath());
    }
    const QString folder = StartFolder(LastFolders::kExport);
    const QString record = RecordPath();
    return PathFromNative(DefaultExportPath(NativeFromPath(folder), NativeFromPath(record)));
}

QString CDataView::StartFolder(const char* kind) const
{
    // The folder the host kept for this kind comes first, then the host's data folder, then the
    // process's current directory; a host callback left unset is skipped.
    const QString kept = m_host.lastFolder ? m_host.lastFolder(kind) : QString();
    if (!kept.isEmpty()) {
        return kept;
    }
    return m_host.dataFolder ? m_host.dataFolder() : QDir::currentPath();
}

void CDataView::RememberFolder(const char* kind, const QString& path) const
{
    if (m_host.rememberFolder) {
        m_host.rememberFolder(kind, path);
    }
}

bool CDataView::IsShownRecordFile(const QString& path) const
{
    const QString record = RecordPath();
    // A page with no record file never matches, so any chosen path passes this check.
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
    // Kept before writing, so the next proposal repeats this path even when the write fails.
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
    // Trimmed the same way ExportTo trims it, so the checks below judge the name that gets
    // written.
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
    // The audit gate comes after the user's choice and the checks that need no audit, and before
    // anything is written.
    if (!AuditAllows()) {
        return;
    }
    const WriteResult result = ExportTo(path);
    if (result) {
        // Only a successful export moves the remembered export folder.
        RememberFolder(LastFolders::kExport, path);
    }
    // Every attempt that reaches the write is recorded, with an empty reason on success and the
    // error's reason on failure.
    RecordOutput(AuditAction::Export, path,
                 result ? std::string() : std::string(WriteErrorReason(result.error)));
    ShowResult(result, path);
}

void CDataView::ShowResult(WriteResult result, const QString& path)
{
    // The template's %s takes the display form of the path; on failure the reason follows on its
    // own line in brackets.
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
    // Returns false without touching the clipboard when export is not allowed, the chart has no
    // image, or there is no clipboard.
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
