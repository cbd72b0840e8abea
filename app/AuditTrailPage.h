#pragma once

#include "audit/AuditTrail.h"

#include <QWidget>
#include <vector>

class AuditSink;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The Library's "Audit Trail" page: the entries of the trail in use, with
// filters (dates, user, action, instrument, file), the chain's check, and
// the shown entries printed or saved as PDF or CSV. Read when shown and when
// a filter changes. GUI thread only.
class AuditTrailPage : public QWidget
{
    Q_OBJECT
public:
    // `audit` must outlive the page.
    explicit AuditTrailPage(AuditSink& audit, QWidget* parent = nullptr);

    // Reads the entries again with the current filters.
    void Reload();
    // The filter the controls say.
    AuditFilter Filter() const;
    const std::vector<AuditEntry>& Shown() const { return m_entries; }
    // Checks the chain and says the verdict on the page.
    void VerifyChain();
    // The shown entries as a file; false when it could not be written.
    bool SaveCsv(const QString& path) const;
    bool SavePdf(const QString& path) const;

    QTableWidget* Table() const { return m_table; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* SerialBox() const { return m_serial; }
    QLineEdit* FileBox() const { return m_file; }
    QComboBox* ActionBox() const { return m_action; }
    QLabel* Verdict() const { return m_verdict; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Print();
    void AskSaveCsv();
    void AskSavePdf();
    QString Html() const;

    AuditSink& m_audit;
    std::vector<AuditEntry> m_entries;
    QCheckBox* m_dates = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_user = nullptr;
    QComboBox* m_action = nullptr;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_verdict = nullptr;
    QTableWidget* m_table = nullptr;
};
