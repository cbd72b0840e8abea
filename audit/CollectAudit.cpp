/*
 * Builds one trail entry from a collection act. The switch sets the action and the fields that
 * kind of act carries. Every kind then gets the instrument's model and serial, and an act that did
 * not finish is marked failed with its cause.
 */
#include "audit/CollectAudit.h"

#include "catalogue/RecordScan.h"

AuditEntry CollectAuditEntry(const CollectAct& act, const CollectReport& instrument)
{
    AuditEntry entry;
    switch (act.kind) {
    case CollectAct::Kind::Connect:
        entry.action = AuditAction::Connect;
        entry.file = act.file;
        break;
    case CollectAct::Kind::Download:
        entry.action = AuditAction::Download;
        entry.file = act.file;
        // A download without a file name gets no hash, instead of a hash of an empty path.
        entry.sha256 = act.file.empty() ? std::string() : Sha256OfFile(act.file);
        entry.samples = act.samples;
        break;
    case CollectAct::Kind::SetTime:
        entry.action = AuditAction::SetTime;
        entry.changes.push_back({"clock", "", act.clock});
        break;
    case CollectAct::Kind::SetParameters:
        entry.action = AuditAction::SetParameters;
        for (const ParamLineChange& line : act.changes) {
            entry.changes.push_back({line.name, line.before, line.after});
        }
        break;
    }
    entry.model = instrument.model;
    entry.serial = instrument.serial;
    if (!act.done) {
        entry.outcome = AuditOutcome::Failed;
        entry.cause = act.cause;
    }
    return entry;
}
