/*
 * Shows the audit trail's entries in a read-only table, filtered by the page's controls, and lets
 * the user check the chain and print or save what is shown. Each filter control, and each showing
 * of the page, leads to Reload. Reload builds an AuditFilter from the controls through Filter,
 * asks the sink's current trail for the matching entries and keeps them in m_entries. The table,
 * the printed page, the PDF and the CSV are all made from m_entries, so they show what the last
 * Reload read rather than what the trail holds now. When the sink has no trail, the list is empty
 * and the chain check clears its verdict.
 */
#include "app/AuditTrailPage.h"

#include "audit/AuditRows.h"
#include "audit/AuditSink.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "model/TextFormat.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The actions the action box offers, in its order after the leading "all actions" item. The
// constructor fills the box from this array and Filter maps combo index i > 0 back to kActions[i -
// 1], so both stay in step only while they read the same array.
constexpr AuditAction kActions[] = {
    AuditAction::Connect,
    AuditAction::ReadParameters,
    AuditAction::SetParameters,
    AuditAction::SetTime,
    AuditAction::Stop,
    AuditAction::Download,
    AuditAction::OpenRecord,
    AuditAction::Export,
    AuditAction::Report,
    AuditAction::Sign,
    AuditAction::LibraryAdd,
    AuditAction::LibraryRemove,
    AuditAction::CatalogueSetting,
};

} // namespace

// Builds the controls, lays them out and wires each filter to Reload. No entries are read here;
// the first read comes with showEvent.
AuditTrailPage::AuditTrailPage(AuditSink& audit, QWidget* parent) : QWidget(parent), m_audit(audit)
{
    m_dates = new QCheckBox(QText(TextId::CatFilterDates), this);
    // The range defaults to the last month up to today. It stays disabled, and so ignored by
    // Filter, until the dates box is checked.
    m_from = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    m_to = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    m_user = new QLineEdit(this);
    m_action = new QComboBox(this);
    m_action->addItem(QText(TextId::AuditAllActions));
    for (const AuditAction action : kActions) {
        m_action->addItem(ToQString(AuditActionName(action)));
    }
    m_serial = new QLineEdit(this);
    m_file = new QLineEdit(this);
    auto* verify = new QPushButton(QText(TextId::AuditVerifyChain), this);
    auto* print = new QPushButton(QText(TextId::AuditPrint), this);
    auto* pdf = new QPushButton(QText(TextId::AuditSavePdf), this);
    auto* csv = new QPushButton(QText(TextId::AuditSaveCsv), this);
    m_verdict = new QLabel(this);
    m_verdict->setWordWrap(true);
    m_table = new QTableWidget(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(true);
    m_table->setTabKeyNavigation(false); // Tab moves on to the next control

    // Two rows, so the page never makes the window wider than the records do.
    auto* filters = new QGridLayout;
    filters->addWidget(m_dates, 0, 0);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterFrom), this), 0, 1);
    filters->addWidget(m_from, 0, 2);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterTo), this), 0, 3);
    filters->addWidget(m_to, 0, 4);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterUser), this), 0, 5);
    filters->addWidget(m_user, 0, 6);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterAction), this), 1, 0);
    filters->addWidget(m_action, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterSerial), this), 1, 3);
    filters->addWidget(m_serial, 1, 4);
    filters->addWidget(new QLabel(QText(TextId::AuditFilterFile), this), 1, 5);
    filters->addWidget(m_file, 1, 6);
    // Only the last column, with the user and file boxes, takes spare width.
    filters->setColumnStretch(6, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(verify);
    actions->addWidget(m_verdict, 1);
    // With no minimum width a long verdict wraps inside the row instead of widening it.
    m_verdict->setMinimumWidth(0);
    actions->addWidget(print);
    actions->addWidget(pdf);
    actions->addWidget(csv);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(actions);
    layout->addWidget(m_table, 1);

    // Toggling the date filter enables both date edits with it and reloads, since the range now
    // counts or stops counting.
    connect(m_dates, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        Reload();
    });
    for (QDateEdit* edit : {m_from, m_to}) {
        connect(edit, &QDateEdit::dateChanged, this, &AuditTrailPage::Reload);
    }
    // Text boxes reload on editingFinished, not on each keystroke, so a typed name or path is
    // looked up once, when Return is pressed or focus leaves.
    for (QLineEdit* edit : {m_user, m_serial, m_file}) {
        connect(edit, &QLineEdit::editingFinished, this, &AuditTrailPage::Reload);
    }
    connect(m_action, &QComboBox::currentIndexChanged, this, &AuditTrailPage::Reload);
    connect(verify, &QPushButton::clicked, this, &AuditTrailPage::VerifyChain);
    connect(print, &QPushButton::clicked, this, &AuditTrailPage::Print);
    connect(pdf, &QPushButton::clicked, this, &AuditTrailPage::AskSavePdf);
    connect(csv, &QPushButton::clicked, this, &AuditTrailPage::AskSaveCsv);
}

void AuditTrailPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reading on each show brings in entries added while the page was hidden.
    Reload();
}

AuditFilter AuditTrailPage::Filter() const
{
    // Each control fills its field only when it restricts something; an unchecked date box and the
    // "all actions" item leave their fields as default-constructed.
    AuditFilter filter;
    if (m_dates->isChecked()) {
        // The range is whole local days: sinceMs is midnight starting the From day and untilMs is
        // midnight starting the day after To. With From and To on the same day, the span is that
        // day's midnight to the next midnight.
        filter.sinceMs = QDateTime(m_from->date(), QTime(0, 0)).toMSecsSinceEpoch();
        filter.untilMs = QDateTime(m_to->date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    // User and serial are trimmed, so surrounding spaces do not stop a match.
    filter.user = m_user->text().trimmed().toStdString();
    // Index 0 is the "all actions" item and leaves filter.action unset; index 1 picks kActions[0],
    // Connect.
    if (m_action->currentIndex() > 0) {
        filter.action = std::string(AuditActionName(kActions[m_action->currentIndex() - 1]));
    }
    filter.serial = m_serial->text().trimmed().toStdString();
    const QString file = m_file->text().trimmed();
    if (!file.isEmpty()) {
        // The typed file is compared as a normalized path, so two spellings of one path filter
        // alike.
        filter.file = NormalizedPath(FsPathFromPath(file));
        // When the path names an existing file its SHA-256 is added too; a path that no longer
        // exists filters by name only.
        if (QFileInfo(file).isFile()) {
            filter.sha256 = Sha256OfFile(FsPathFromPath(file));
        }
    }
    return filter;
}

void AuditTrailPage::Reload()
{
    AuditTrail* trail = m_audit.Trail();
    // The sink may have no trail; then the table shows its headings and no rows.
    m_entries = trail != nullptr ? trail->List(Filter()) : std::vector<AuditEntry>{};
    const std::vector<std::string> titles = AuditColumnTitles();
    // clear() drops items and headings alike, so the column count and headings are set again
    // before rows are filled.
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(titles.size()));
    QStringList headings;
    for (const std::string& t : titles) {
        headings << ToQString(t);
    }
    m_table->setHorizontalHeaderLabels(headings);
    m_table->setRowCount(static_cast<int>(m_entries.size()));
    // Row r shows m_entries[r], so the table stays index-aligned with Shown().
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const std::vector<std::string> cells =
            AuditRowTexts(m_entries[static_cast<std::size_t>(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            m_table->setItem(r, c,
                             new QTableWidgetItem(ToQString(cells[static_cast<std::size_t>(c)])));
        }
    }
    // Run after all items exist, so rows grow to fit their wrapped text.
    m_table->resizeRowsToContents();
}

void AuditTrailPage::VerifyChain()
{
    AuditTrail* trail = m_audit.Trail();
    // Without a trail the verdict is blanked rather than reported.
    if (trail == nullptr) {
        m_verdict->setText({});
        return;
    }
    // Verify takes no filter, so the verdict is about the trail itself, whatever the page's
    // filters show.
    const AuditVerdict verdict = trail->Verify();
    // The intact text gets the entry count; the broken text gets the first bad entry, the count
    // and the problem text, in that order, to match its printf-style placeholders.
    m_verdict->setText(ToQString(verdict.intact
                                     ? FormatPrintf(Text(TextId::AuditIntact).data(),
                                                    static_cast<long long>(verdict.entries))
                                     : FormatPrintf(Text(TextId::AuditBroken).data(),
                                                    static_cast<long long>(verdict.firstBad),
                                                    static_cast<long long>(verdict.entries),
                                                    verdict.problem.c_str())));
    // A broken chain's verdict gets a text colour; an intact one resets the style sheet so the
    // colour does not stay from an earlier check.
    m_verdict->setStyleSheet(verdict.intact ? QString() : QStringLiteral("color: #a00000;"));
}

QString AuditTrailPage::Html() const
{
    // Built from m_entries, so print and PDF carry the filtered rows of the last Reload.
    return ToQString(AuditHtml(m_entries, std::string(Text(TextId::AuditPageTitle))));
}

bool AuditTrailPage::SaveCsv(const QString& path) const
{
    QFile file(path);
    // Truncate, so a shorter export leaves no tail of an older file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const std::string csv = "\xEF\xBB\xBF" + AuditCsv(m_entries); // spreadsheets read it as UTF-8
    // Success means every byte was written; a partial write returns false.
    return file.write(csv.data(), static_cast<qint64>(csv.size())) ==
           static_cast<qint64>(csv.size());
}

bool AuditTrailPage::SavePdf(const QString& path) const
{
    QPdfWriter writer(path);
    writer.setPageOrientation(QPageLayout::Landscape);
    QTextDocument document;
    document.setHtml(Html());
    // print reports nothing, so success is judged by the file at path being non-empty afterwards.
    document.print(&writer);
    return QFileInfo(path).size() > 0;
}

void AuditTrailPage::Print()
{
    QPrinter printer;
    // Landscape is set before the dialog, so it is the dialog's starting choice; cancelling the
    // dialog prints nothing.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        QTextDocument document;
        document.setHtml(Html());
        document.print(&printer);
    }
}

void AuditTrailPage::AskSaveCsv()
{
    const QString path = QFileDialog::getSaveFileName(this, QText(TextId::AuditSaveCsv), {},
                                                      QStringLiteral("CSV (*.csv)"));
    // An empty path means the dialog was cancelled. A failed write only puts the path into the
    // verdict label; no box is shown.
    if (!path.isEmpty() && !SaveCsv(path)) {
        m_verdict->setText(path);
    }
}

void AuditTrailPage::AskSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QText(TextId::AuditSavePdf), {},
                                                      QStringLiteral("PDF (*.pdf)"));
    // As for CSV: a cancelled dialog does nothing and a failed save shows the path in the verdict
    // label.
    if (!path.isEmpty() && !SavePdf(path)) {
        m_verdict->setText(path);
    }
}
