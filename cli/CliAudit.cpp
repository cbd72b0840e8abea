/*
 * Writes audit entries from the command-line tool. Open picks the catalogue, refuses a read-only
 * one and opens its trail, printing the reason when that fails. Entries are built by ForInstrument
 * or RecordOutput and given an outcome and cause by RecordResult or ConnectAudited. Every entry
 * goes through Record, which appends it and prints any write error.
 */
#include "cli/CliAudit.h"

#include "audit/AuditActor.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "cli/DeviceCli.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <cstring>

namespace {

std::string SerialText(const std::uint8_t (&serial)[10])
{
    // The field holds up to ten bytes, and strnlen stops at the first NUL or at ten. So "AB12"
    // followed by NULs gives "AB12", and a full field needs no terminator.
    const auto* text = reinterpret_cast<const char*>(serial);
    return std::string(text, ::strnlen(text, sizeof serial));
}

} // namespace

std::unique_ptr<CliAudit> CliAudit::Open(const CliContext& context, const std::string& catalogue)
{
    std::unique_ptr<CliAudit> audit(new CliAudit());
    std::string error;
    audit->m_catalogue = Catalogue::Open(catalogue.empty() ? context.catalogue : catalogue, &error);
    // A read-only catalogue is dropped with its own message, so the trail is never opened on it.
    if (audit->m_catalogue && audit->m_catalogue->ReadOnly()) {
        error = "the catalogue " + audit->m_catalogue->Location().Describe() + " is read-only";
        audit->m_catalogue.reset();
    }
    if (audit->m_catalogue) {
        audit->m_trail = AuditTrail::Open(*audit->m_catalogue,
                                          ThisProcessActor("quorvel-cli", context.edition), &error);
    }
    // Every failure above ends here with one message and a null result.
    if (!audit->m_trail) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(), error.c_str()));
        return nullptr;
    }
    return audit;
}

bool CliAudit::Record(AuditEntry entry)
{
    if (m_trail->Append(entry)) {
        return true;
    }
    PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(), m_trail->LastError().c_str()));
    return false;
}

bool CliAudit::RecordResult(AuditEntry entry, CommandResult outcome, CliDeviceSession& session,
                            TextId fallback)
{
    // A Done result records the entry as it was built.
    if (outcome != CommandResult::Done) {
        entry.outcome =
            outcome == CommandResult::Cancelled ? AuditOutcome::Cancelled : AuditOutcome::Failed;
        const std::string& warning = session.Ui().lastWarning;
        const std::string& exchange = session.Link().LastExchangeError();
        // The cause is the first one found in this order: the UI's last warning, the cancelled
        // text for a cancel, the link's last exchange error, then the fallback text.
        entry.cause = !warning.empty() ? warning
                      : outcome == CommandResult::Cancelled
                          ? std::string(Text(TextId::DeviceCliCancelled))
                      : !exchange.empty() ? exchange
                                          : std::string(Text(fallback));
    }
    return Record(std::move(entry));
}

bool CliAudit::RecordOutput(AuditAction action, const std::string& record,
                            const std::string& output, const std::string& failure)
{
    AuditEntry entry;
    entry.action = action;
    entry.file = NormalizedPath(record);
    // The record's hash is taken from the path as given, while the output's hash is taken from its
    // normalised path.
    entry.sha256 = Sha256OfFile(record);
    const std::string path = NormalizedPath(output);
    entry.changes.push_back({"output", "", path});
    // The output's hash is added only on success; a failure instead marks the entry Failed with
    // its cause.
    if (failure.empty()) {
        entry.changes.push_back({"output sha256", "", Sha256OfFile(path)});
    } else {
        entry.outcome = AuditOutcome::Failed;
        entry.cause = failure;
    }
    return Record(std::move(entry));
}

AuditEntry CliAudit::ForInstrument(AuditAction action, CliDeviceSession& session)
{
    AuditEntry entry;
    entry.action = action;
    const std::string& product = session.Link().ProductName;
    entry.model = product.empty() ? std::string() : ModelNameOf(product);
    entry.serial = session.Link().Chosen().serial;
    // Without a USB serial number the instrument's own one identifies it,
    // once a parameter block has been read.
    const CTestCtrl& ctrl = session.State().TestCtrl;
    // The setting block is tried before the record block, and the first serial found wins.
    for (const TestParam* block : {&ctrl.SettingParam, &ctrl.RecordParam}) {
        if (entry.serial.empty()) {
            entry.serial = SerialText(block->SerialNo);
        }
    }
    return entry;
}

bool ConnectAudited(CliDeviceSession& session, CliAudit& audit)
{
    // Nothing is recorded when the session is not ready.
    if (!session.Ready()) {
        return false;
    }
    // Connect is tried first, so the entry can record the chosen device and, on failure, why it
    // failed.
    const bool connected = session.Connect();
    AuditEntry entry = CliAudit::ForInstrument(AuditAction::Connect, session);
    entry.file = session.Link().Chosen().path;
    if (!connected) {
        entry.outcome = AuditOutcome::Failed;
        const std::string& why = session.Link().LastOpenError();
        entry.cause = why.empty() ? std::string(Text(TextId::DeviceNotFound)) : why;
    }
    // True only when the connection was made and its entry was written.
    return audit.Record(entry) && connected;
}
