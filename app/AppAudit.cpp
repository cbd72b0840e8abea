/*
 * Opens the catalogue and its audit trail lazily on first need, keeps them until a failure or a
 * new setting drops them, and reports a failed Record through the warn callback.
 */
#include "app/AppAudit.h"

#include "audit/AuditActor.h"
#include "qtcommon/QtText.h"

AppAudit::AppAudit(QString setting, std::function<void(const QString&)> warn)
    : m_setting(std::move(setting)), m_warn(std::move(warn))
{
}

AppAudit::~AppAudit()
{
    m_trail.reset(); // before the catalogue it borrows
}

void AppAudit::SetSetting(const QString& setting)
{
    // The trail goes before the catalogue it uses; the next Open reopens both from the new
    // setting.
    m_trail.reset();
    m_catalogue.reset();
    m_setting = setting;
}

bool AppAudit::Open(std::string* cause)
{
    if (m_trail) {
        return true;
    }
    std::string error;
    m_catalogue = Catalogue::Open(m_setting.toStdString(), &error);
    if (m_catalogue) {
        const bool chinese = CurrentEdition() == Edition::Chinese;
        m_trail = AuditTrail::Open(
            *m_catalogue,
            ThisProcessActor(chinese ? "quorvel-zh" : "quorvel", chinese ? "zh" : "en"), &error);
    }
    // Either step failing leaves no catalogue, so every later call tries both again; the cause
    // reaches the caller only when a pointer was given.
    if (!m_trail) {
        m_catalogue.reset();
        if (cause != nullptr) {
            *cause = error;
        }
        return false;
    }
    return true;
}

bool AppAudit::Writable(std::string* cause)
{
    if (!Open(cause)) {
        return false;
    }
    if (m_catalogue->ReadOnly()) {
        if (cause != nullptr) {
            *cause = "the catalogue " + m_catalogue->Location().Describe() + " is read-only";
        }
        return false;
    }
    return true;
}

bool AppAudit::Record(AuditEntry entry)
{
    std::string cause;
    if (Open(&cause) && m_trail->Append(entry)) {
        return true;
    }
    // When Open itself failed the trail is null here and the cause stays as Open set it.
    if (m_trail) {
        cause = m_trail->LastError();
        // A server that went away is met again on the next entry.
        m_trail.reset();
        m_catalogue.reset();
    }
    if (m_warn) {
        m_warn(QTextArgs(TextId::AuditNotRecorded, {QString::fromStdString(cause)}));
    }
    return false;
}

AuditTrail* AppAudit::Trail()
{
    return Open(nullptr) ? m_trail.get() : nullptr;
}
