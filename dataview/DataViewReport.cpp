// Report... and Save Chart As...: the report's print preview and the chart
// as an image file, both of the record and range on show.
#include "audit/AuditSink.h"
#include "audit/RecordSignatures.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/FormUnits.h"
#include "dataview/ReportLimitsDialog.h"
#include "qtcommon/LastFolders.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"
#include "report/ChartImage.h"
#include "report/ReportPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <ctime>
#include <memory>

namespace {

// The record's file as the report names it: its own name, or the record
// list's title for a record that came straight from the instrument.
QString RecordFileName(const QString& path)
{
    // An empty path gives an empty name; otherwise only the file's own name, without its folders,
    // in display form.
    return path.isEmpty() ? QString() : DisplayPath(QFileInfo(path).fileName());
}

} // namespace

void CDataView::CreateReportButtons()
{
    m_reportButton = new QPushButton(QText(TextId::DataViewReport), this);
    m_reportButton->setObjectName(QStringLiteral("ReportButton"));
    m_saveChartButton = new QPushButton(QText(TextId::DataViewSaveChart), this);
    m_saveChartButton->setObjectName(QStringLiteral("SaveChartButton"));
    // The sign button's text drops every ampersand from the menu text it shares.
    m_signButton = new QPushButton(QText(TextId::SignMenu).remove(u'&'), this);
    m_signButton->setObjectName(QStringLiteral("SignButton"));
    m_recordAuditButton =
        new QPushButton(QText(TextId::AuditPageTitle) + QStringLiteral("..."), this);
    m_recordAuditButton->setObjectName(QStringLiteral("RecordAuditButton"));
    PlaceReportButtons(DuY(272));
    connect(m_reportButton, &QPushButton::clicked, this, &CDataView::ShowReport);
    connect(m_saveChartButton, &QPushButton::clicked, this, &CDataView::SaveChartAs);
    connect(m_signButton, &QPushButton::clicked, this, &CDataView::SignRecord);
    connect(m_recordAuditButton, &QPushButton::clicked, this, &CDataView::ShowRecordAudit);
    // Re-run on every EnablingChanged and once here, so the buttons start in step with the page.
    auto enable = [this] {
        m_reportButton->setEnabled(HasRecord());
        m_saveChartButton->setEnabled(HasRecord());
        // Only a record kept in a file can be signed or found in the trail.
        const bool file = HasRecord() && !RecordPath().isEmpty() && Audit() != nullptr;
        m_signButton->setEnabled(file);
        m_recordAuditButton->setEnabled(file);
    };
    connect(this, &CDataView::EnablingChanged, this, enable);
    enable();
}

namespace {
// Dialog-unit places within the button block: x as given, y offset from the block's top, with the
// second row 16 units below the first.
const QRect kReportButton = DuRect(6, 0, 33, 14);
const QRect kSaveChartButton = DuRect(41, 0, 52, 14);
const QRect kSignButton = DuRect(6, 16, 33, 14);
const QRect kRecordAuditButton = DuRect(41, 16, 52, 14);
} // namespace

int CDataView::ReportButtonsBottom(int top)
{
    // QRect's bottom() is the last row inside, so adding one gives the first free pixel below the
    // second row of buttons.
    return top + DuY(4) + kRecordAuditButton.bottom() + 1;
}

int CDataView::PlaceReportButtons(int top)
{
    // All four buttons hang from a top 4 dialog units below top; the return is the same bottom
    // ReportButtonsBottom gives for that top.
    const int y = top + DuY(4);
    m_reportButton->setGeometry(kReportButton.left(), y, kReportButton.width(),
                                kReportButton.height());
    m_saveChartButton->setGeometry(kSaveChartButton.left(), y, kSaveChartButton.width(),
                                   kSaveChartButton.height());
    for (const auto& [button, place] : {std::pair{m_signButton, kSignButton},
                                        std::pair{m_recordAuditButton, kRecordAuditButton}}) {
        button->setGeometry(place.left(), y + place.top(), place.width(), place.height());
    }
    return ReportButtonsBottom(top);
}

ReportRequest CDataView::MakeReportRequest() const
{
    ReportRequest request;
    // The page's own session is the default; ShowReport swaps in one with overridden limits.
    request.session = m_session.get();
    const QString path = RecordPath();
    request.source.fileName = RecordFileName(path).toStdString();
    // The hash and signatures are taken only for a record with a file path; signatures also need
    // an audit sink and come from checking the file against its trail.
    request.source.sha256 = path.isEmpty() ? std::string() : FileSha256(FsPathFromPath(path));
    request.source.madeAt = Now();
    request.paper = DefaultPaper(CurrentEdition(), QLocale::system());
    request.boxes = m_boxOn;
    if (AuditSink* audit = Audit(); audit != nullptr && !path.isEmpty()) {
        request.signatures =
            ValidSignatureSummaries(CheckRecordSignatures(FsPathFromPath(path), audit->Trail()));
    }
    return request;
}

std::unique_ptr<RecordSession>
CDataView::ReportSessionWith(const std::vector<LimitOverride>& limits) const
{
    // Returns null when the page has no record.
    const TestRecord* record = m_session->Record();
    if (record == nullptr) {
        return nullptr;
    }
    StatsOptions options;
    options.limits = limits;
    auto session = std::make_unique<RecordSession>(options);
    // The copy adopts the same record and path, then is filled from the first to the last time the
    // browser shows, so the report covers the same range. An empty shown table leaves it unfilled.
    session->Adopt(*record, m_session->Path());
    const RecordTable& shown = m_session->Browser().Data();
    if (shown.RowCount() > 0) {
        session->FillRecords(shown.RowTime(0), shown.RowTime(shown.RowCount() - 1));
    }
    return session;
}

void CDataView::ShowReport()
{
    if (!HasRecord()) {
        return;
    }
    ReportRequest request = MakeReportRequest();
    // Owns the overriding session when there is one; it must live until the preview closes, since
    // request.session points into it.
    std::unique_ptr<RecordSession> own;
    // A range with values asks which limits to judge against first; an
    // empty one has nothing to judge.
    if (!m_session->Stats().channels.empty()) {
        ReportLimitsDialog dialog(m_session->Stats(), this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        // A dialog accepted with no overrides, or with none chosen, keeps the page's own session.
        const std::vector<LimitOverride> limits =
            dialog.Limits().value_or(std::vector<LimitOverride>{});
        if (!limits.empty()) {
            own = ReportSessionWith(limits);
            request.session = own.get();
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQString(request.source.fileName));
    // Where no print system is, the report goes to a PDF file: proposed in
    // the folder last used for reports.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // For a record without a base name, the file is called report.pdf.
        const QString name = QFileInfo(RecordPath()).completeBaseName();
        printer.setOutputFileName(QDir(StartFolder(LastFolders::kReport))
                                      .filePath((name.isEmpty() ? QStringLiteral("report") : name) +
                                                QStringLiteral(".pdf")));
    }
    // The audit gate runs after the limits are chosen and before the preview opens.
    if (!AuditAllows()) {
        return;
    }
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QText(TextId::ReportTitle));
    // The lambda holds request by reference; it is only called inside preview.exec(), while
    // request is alive.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&request](QPrinter* target) {
        // The preview repaints on every zoom; each pass lets the window breathe.
        PaintReport(*target, request, [](int, int) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    });
    // A cancelled preview records no output.
    if (preview.exec() != QDialog::Accepted) {
        return;
    }
    // A PDF is recorded by its file name and moves the remembered report folder; a printer is
    // recorded as the word printer and its name.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        RememberFolder(LastFolders::kReport, printer.outputFileName());
        RecordOutput(AuditAction::Report, printer.outputFileName(), {});
    } else {
        RecordOutput(AuditAction::Report, QStringLiteral("printer ") + printer.printerName(), {});
    }
}

void CDataView::SaveChartAs()
{
    if (!HasRecord()) {
        return;
    }
    const QString record = RecordPath();
    const QString folder = StartFolder(LastFolders::kChart);
    // Proposal: the record's base name, or chart, with .png, in the chart start folder.
    const QString proposal = QDir(folder).filePath(
        (record.isEmpty() ? QStringLiteral("chart") : QFileInfo(record).completeBaseName()) +
        QStringLiteral(".png"));
    const QString path = m_chooseSaveFile
                             ? m_chooseSaveFile(proposal)
                             : ResolveLossyPath(QFileDialog::getSaveFileName(
                                   this, QText(TextId::DataViewSaveChart).remove('.'),
                                   DisplayPath(proposal), QText(TextId::DataViewSaveChartFilter)));
    // An empty path, from the chooser hook or the dialog, ends here without a message.
    if (path.isEmpty()) {
        return;
    }
    const WriteResult result = SaveChartTo(path);
    if (result) {
        // Only a written image moves the remembered chart folder; a failure shows the path and the
        // error's reason.
        RememberFolder(LastFolders::kChart, path);
    } else {
        const QString why = QString::fromUtf8(WriteErrorReason(result.error));
        QMessageBox box(QMessageBox::Warning, QText(TextId::AppTitle),
                        QTextArgs(TextId::DataViewSaveChartFailed, {path, why}), QMessageBox::Ok,
                        this);
        box.exec();
    }
}

WriteResult CDataView::SaveChartTo(const QString& path)
{
    const std::filesystem::path target = FsPathFromPath(path);
    const ChartImageKind kind = ChartImageKindOf(target);
    // No record, an unknown image extension, or the record's own file all come back as NotAFile
    // without writing.
    if (!HasRecord() || kind == ChartImageKind::None || IsShownRecordFile(path)) {
        return {WriteError::NotAFile};
    }
    ChartImageRequest request;
    request.session = m_session.get();
    request.boxes = m_boxOn;
    // The image's title is the page's current status text.
    request.title = m_statusText.toStdString();
    return SaveChartImage(target, kind, request);
}
