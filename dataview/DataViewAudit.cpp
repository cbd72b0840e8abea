// The shown record in the audit trail: its exports and reports entered,
// "Sign..." and the record's own entries.
#include "audit/AuditRows.h"
#include "audit/AuditSink.h"
#include "audit/AuditTrail.h"
#include "audit/RecordSignatures.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "dataview/CDataView.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows a modal warning under the application title and returns only once the user closes it.
void Warn(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QText(TextId::AppTitle), text, QMessageBox::Ok, parent);
    box.exec();
}

// What the signer says: meaning, printed name, reason and the passphrase,
// typed twice when the key is made by this signing.
class SignDialog : public QDialog
{
public:
    // A repeat field is added only when `newKey` is set. The OK button stays disabled until every
    // rule in `check` is met, so `Name()`, `Passphrase()` and, when required, `Reason()` are never
    // read empty from an accepted dialog.
    SignDialog(bool newKey, bool reasonRequired, QWidget* parent)
        : QDialog(parent), m_reasonRequired(reasonRequired)
    {
        setWindowTitle(QText(TextId::SignDialogTitle));
        m_meaning = new QComboBox(this);
        // `Meaning()` casts the combo index straight to `SignMeaning`, so this order is read as
        // enum values 0 to 3. Reordering the list changes which meaning gets signed.
        for (const TextId id : {TextId::SignMeaningReviewed, TextId::SignMeaningApproved,
                                TextId::SignMeaningResponsible, TextId::SignMeaningAuthored}) {
            m_meaning->addItem(QText(id));
        }
        m_name = new QLineEdit(this);
        m_reason = new QLineEdit(this);
        m_reason->setPlaceholderText(
            QText(reasonRequired ? TextId::AuditReasonRequired : TextId::AuditReasonOptional));
        m_passphrase = new QLineEdit(this);
        m_passphrase->setEchoMode(QLineEdit::Password);
        auto* form = new QFormLayout;
        form->addRow(QText(TextId::SignMeaningLabel), m_meaning);
        form->addRow(QText(TextId::SignNameLabel), m_name);
        form->addRow(QText(TextId::SignReasonLabel), m_reason);
        form->addRow(QText(TextId::SignPassphraseLabel), m_passphrase);
        if (newKey) {
            m_repeat = new QLineEdit(this);
            m_repeat->setEchoMode(QLineEdit::Password);
            form->addRow(QText(TextId::SignRepeatLabel), m_repeat);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        // The name and reason are trimmed but the passphrase is not. For example, a name of "  "
        // keeps OK disabled, while a passphrase of a single space is accepted. With no repeat
        // field, `repeated` is always true.
        auto check = [this, buttons] {
            const bool repeated = m_repeat == nullptr || m_repeat->text() == m_passphrase->text();
            buttons->button(QDialogButtonBox::Ok)
                ->setEnabled(!m_name->text().trimmed().isEmpty() &&
                             !m_passphrase->text().isEmpty() && repeated &&
                             (!m_reasonRequired || !m_reason->text().trimmed().isEmpty()));
        };
        // `m_repeat` is null unless a new key is being made, so it is skipped here.
        for (QLineEdit* edit : {m_name, m_reason, m_passphrase, m_repeat}) {
            if (edit != nullptr) {
                connect(edit, &QLineEdit::textChanged, this, check);
            }
        }
        // Run once at the start so OK begins disabled while the fields are still empty.
        check();
    }
    // This body runs before `~QObject` deletes the child widgets, so `m_passphrase` is still valid
    // here.
    ~SignDialog() override
    {
        // The passphrase is not left lying in the widget's memory.
        m_passphrase->setText(QString(m_passphrase->text().size(), u'\0'));
    }

    SignMeaning Meaning() const { return static_cast<SignMeaning>(m_meaning->currentIndex()); }
    // `toStdString` yields UTF-8, which is what the sign request carries.
    std::string Name() const { return m_name->text().toStdString(); }
    std::string Reason() const { return m_reason->text().toStdString(); }
    std::string Passphrase() const { return m_passphrase->text().toStdString(); }

private:
    bool m_reasonRequired = false;
    QComboBox* m_meaning = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_reason = nullptr;
    QLineEdit* m_passphrase = nullptr;
    QLineEdit* m_repeat = nullptr;
};

} // namespace

// Null when the host gave no `audit` callback or the callback returned null. Callers treat null as
// "nothing is recorded".
AuditSink* CDataView::Audit() const
{
    return m_host.audit ? m_host.audit() : nullptr;
}

// Having no sink counts as allowed. Only a sink that reports itself unwritable blocks the action,
// and its cause is shown in the warning.
bool CDataView::AuditAllows()
{
    AuditSink* audit = Audit();
    std::string cause;
    if (audit == nullptr || audit->Writable(&cause)) {
        return true;
    }
    Warn(this, QTextArgs(TextId::AuditNotRun, {QString::fromStdString(cause)}));
    return false;
}

// Builds one entry for an output. The record's path and content hash are added when the host names
// a record file. An output hash is added only for a successful write to an actual file, and any
// failure text marks the entry Failed with that cause.
void CDataView::RecordOutput(AuditAction action, const QString& output, const std::string& failure)
{
    AuditSink* audit = Audit();
    if (audit == nullptr) {
        return;
    }
    AuditEntry entry;
    entry.action = action;
    const QString record = RecordPath();
    if (!record.isEmpty()) {
        entry.file = NormalizedPath(FsPathFromPath(record));
        entry.sha256 = Sha256OfFile(FsPathFromPath(record));
    }
    const std::filesystem::path out = FsPathFromPath(output);
    // A report's output may not be a file on disk, so it is recorded in native form and never
    // hashed. For example, a Report whose output path does not exist gets file = false and a
    // native text with no sha256. An export that failed with "disk full" gets its normalized path,
    // no hash, and outcome Failed.
    const bool file = action != AuditAction::Report || std::filesystem::exists(out);
    entry.changes.push_back({"output", "", file ? NormalizedPath(out) : NativeFromPath(output)});
    if (failure.empty() && file) {
        entry.changes.push_back({"output sha256", "", Sha256OfFile(out)});
    }
    if (!failure.empty()) {
        entry.outcome = AuditOutcome::Failed;
        entry.cause = failure;
    }
    audit->Record(entry);
}

// Returns silently without a sink or a shown record, but warns when a shown record has no file.
// The trail's writability is checked before the dialog, so a signature is never typed in vain.
void CDataView::SignRecord()
{
    AuditSink* audit = Audit();
    const QString record = RecordPath();
    if (audit == nullptr || !HasRecord()) {
        return;
    }
    if (record.isEmpty()) {
        Warn(this, QText(TextId::SignNoRecord));
        return;
    }
    if (!AuditAllows()) {
        return;
    }
    std::string keyError;
    // A new key is assumed only when reading fails with no error text. A read that fails with a
    // message leaves `newKey` false, so the dialog asks for the passphrase once.
    const bool newKey = !ReadKeyFile(DefaultKeyFile(), &keyError) && keyError.empty();
    AuditTrail* trail = audit->Trail();
    // With no trail the reason stays optional.
    SignDialog dialog(newKey, trail != nullptr && trail->ReasonRequired(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    SignRequest request;
    request.record = FsPathFromPath(record);
    request.meaning = dialog.Meaning();
    request.name = dialog.Name();
    request.reason = dialog.Reason();
    request.passphrase = dialog.Passphrase();
    request.keyFile = DefaultKeyFile();
    const SignOutcome outcome = SignRecordFile(request, *audit);
    // The request's copy of the passphrase is overwritten right after use; the dialog's destructor
    // clears the widget's copy.
    request.passphrase.assign(request.passphrase.size(), '\0');
    if (!outcome.signedOk) {
        Warn(this, QTextArgs(TextId::SignNotSaved, {QString::fromStdString(outcome.error)}));
        return;
    }
    // Emitted only on success, so the window refreshes signatures only when one was saved.
    emit RecordSigned(record);
}

// Returns silently without a trail or a record path.
void CDataView::ShowRecordAudit()
{
    AuditSink* audit = Audit();
    AuditTrail* trail = audit != nullptr ? audit->Trail() : nullptr;
    const QString record = RecordPath();
    if (trail == nullptr || record.isEmpty()) {
        return;
    }
    // The record under any name it had: its content's hash.
    AuditFilter filter;
    filter.file = NormalizedPath(FsPathFromPath(record));
    filter.sha256 = Sha256OfFile(FsPathFromPath(record));
    // The filter carries both the path and the content hash, so renamed copies of the same content
    // are found too.
    const std::vector<AuditEntry> entries = trail->List(filter);
    QDialog dialog(this);
    dialog.setWindowTitle(QText(TextId::AuditRecordEntries));
    auto* table = new QTableWidget(static_cast<int>(entries.size()), 0, &dialog);
    table->setObjectName(QStringLiteral("RecordAuditTable"));
    const std::vector<std::string> titles = AuditColumnTitles();
    table->setColumnCount(static_cast<int>(titles.size()));
    QStringList headings;
    for (const std::string& t : titles) {
        headings << ToQString(t);
    }
    table->setHorizontalHeaderLabels(headings);
    for (int r = 0; r < table->rowCount(); ++r) {
        // Each row's texts are indexed up to the title count, so `AuditRowTexts` must give at
        // least one cell per title.
        const std::vector<std::string> cells = AuditRowTexts(entries[static_cast<std::size_t>(r)]);
        for (int c = 0; c < table->columnCount(); ++c) {
            table->setItem(r, c,
                           new QTableWidgetItem(ToQString(cells[static_cast<std::size_t>(c)])));
        }
    }
    // The table is read-only, and Tab leaves the table for the Close button instead of moving
    // between cells.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // Close emits `rejected`, which ends `exec`. The table and buttons are children of the stack
    // dialog and go with it when this method returns.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(900, 400);
    dialog.exec();
}
