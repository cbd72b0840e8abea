#pragma once

#include "audit/AuditSink.h"
#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// The program's audit trail: the one of the catalogue the Library uses,
// opened when first needed and again when the user chooses another
// catalogue. Entries are by this program and edition. A failure to record is
// told to the user in a warning box over `parent`. GUI thread only.
class AppAudit final : public AuditSink
{
public:
    // `setting` as Catalogue::Open takes it; `warn` shows a warning text
    // (the program's message box; tests record it).
    AppAudit(QString setting, std::function<void(const QString&)> warn);
    ~AppAudit() override;

    // Uses the catalogue `setting` names from now on.
    void SetSetting(const QString& setting);
    const QString& Setting() const { return m_setting; }

    bool Writable(std::string* cause) override;
    bool Record(AuditEntry entry) override;
    AuditTrail* Trail() override;

private:
    bool Open(std::string* cause);

    QString m_setting;
    std::function<void(const QString&)> m_warn;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<AuditTrail> m_trail;
};
