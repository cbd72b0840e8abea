#pragma once

#include "audit/AuditTrail.h"
#include "catalogue/Catalogue.h"
#include "cli/CliContext.h"
#include "device/DeviceController.h"
#include "model/Texts.h"

#include <memory>
#include <string>

class CliDeviceSession;

// The audit trail a verb writes to: the catalogue the command line (or the
// environment, or the default) names, opened for writing, with this tool as
// the actor. A verb opens it before it touches an instrument or a file, so
// nothing is ever done that the trail cannot record.
class CliAudit
{
public:
    // Null, with the cause printed, when the trail cannot be written.
    static std::unique_ptr<CliAudit> Open(const CliContext& context, const std::string& catalogue);
    // Appends `entry`; on failure prints the cause and returns false.
    bool Record(AuditEntry entry);
    // Records an output written from `record` (an export, a report): the
    // record and its hash, the output and its hash, or why it failed.
    bool RecordOutput(AuditAction action, const std::string& record, const std::string& output,
                      const std::string& failure);
    // An entry for an instrument's command, with its model and serial number
    // as the session knows them now.
    static AuditEntry ForInstrument(AuditAction action, CliDeviceSession& session);

    // Records how an instrument's command ended: a failure or cancel with
    // the warning the user saw (or `fallback` when none was shown).
    bool RecordResult(AuditEntry entry, CommandResult result, CliDeviceSession& session,
                      TextId fallback);

    Catalogue& Store() { return *m_catalogue; }
    AuditTrail& Trail() { return *m_trail; }

private:
    CliAudit() = default;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<AuditTrail> m_trail;
};

// Opens the session's instrument with its "connect" entry recorded; false,
// with the failure recorded too, when it cannot be reached.
bool ConnectAudited(CliDeviceSession& session, CliAudit& audit);
