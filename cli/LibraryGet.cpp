/*
 * Resolves a record argument to the SHA-256 of content held in the catalogue, then writes those
 * bytes to a file and logs the export in the audit trail. Resolve tries the argument as a hash
 * prefix first and falls back to catalogued file names. After each catalogue call it checks
 * LastError, because an empty result can mean either "nothing found" or "could not read".
 * RunLibraryGet checks the output path before opening the audit. Once a hash is resolved, a
 * failure to read the bytes or write the file is logged as a failed audit entry.
 */
#include "cli/LibraryGet.h"

#include "catalogue/Catalogue.h"
#include "catalogue/CataloguePaths.h"
#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <set>

namespace {

// Exit codes beyond 1: 2 when a prefix or name fits several contents, 5 when nothing fits or the
// content is not kept.
constexpr int kExitAmbiguous = 2;
constexpr int kExitUnknown = 5;
// Text shorter than this is never taken as a hash, so "1234567" goes straight to the name look-up.
constexpr std::size_t kShortestPrefix = 8;

// The lower-case digits when `text` can be (the start of) a SHA-256.
std::string HashPrefixOf(const std::string& text)
{
    // 64 hex digits is a whole SHA-256, so longer text or any non-hex character can only be a
    // name; the empty return tells the caller "not a hash".
    if (text.size() < kShortestPrefix || text.size() > 64 ||
        !std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return {};
    }
    // Lower-casing makes "ABCDEF12" and "abcdef12" the same prefix.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The outcome of Resolve; the message for a failure has already been printed when exitCode is set.
struct Resolved
{
    std::string sha256; // empty: see exitCode
    int exitCode = 0;
};

// Prints the message and returns an empty hash carrying the exit code.
Resolved Fail(int exitCode, const std::string& message)
{
    PrintError(message);
    return {{}, exitCode};
}

// A catalogue read error, reported with the catalogue's own text and exit code 1.
Resolved ReadFailure(Catalogue& catalogue)
{
    return Fail(1,
                FormatPrintf(Text(TextId::CatGetCannotRead).data(), catalogue.LastError().c_str()));
}

// Which content `record` names, or why none.
Resolved Resolve(Catalogue& catalogue, const std::string& record)
{
    // The printable form is used only in messages; look-ups use the raw argument.
    const std::string safe = TerminalSafe(record);
    if (const std::string prefix = HashPrefixOf(record); !prefix.empty()) {
        // Asking for at most two matches is enough to tell a unique prefix from an ambiguous one.
        const std::vector<std::string> held = catalogue.HeldRecordHashes(prefix, 2);
        if (!catalogue.LastError().empty()) {
            return ReadFailure(catalogue);
        }
        if (held.size() > 1) {
            return Fail(kExitAmbiguous, FormatPrintf(Text(TextId::CatGetAmbiguousHash).data(),
                                                     safe.c_str(), held.front().c_str()));
        }
        // With no match the text falls through to the name look-up, so a file named with 8 or more
        // hex digits, such as "deadbeef", can still be found.
        if (held.size() == 1) {
            return {held.front(), 0};
        }
    }
    const std::vector<Catalogue::NamedFile> files = catalogue.FilesNamed(record);
    if (!catalogue.LastError().empty()) {
        return ReadFailure(catalogue);
    }
    // A name stands for what its file held when first catalogued: a file
    // changed since then gives back its original.
    std::set<std::string> contents;
    std::string paths;
    for (const Catalogue::NamedFile& f : files) {
        // Entries are counted by their first content, so the same file catalogued under two paths
        // is one content, not an ambiguity; `paths` lists one path per distinct content.
        if (contents.insert(f.firstSha256).second) {
            paths += (paths.empty() ? "" : ", ") + TerminalSafe(f.path);
        }
    }
    if (contents.empty()) {
        return Fail(kExitUnknown, FormatPrintf(Text(TextId::CatGetUnknown).data(), safe.c_str()));
    }
    if (contents.size() > 1) {
        return Fail(kExitAmbiguous, FormatPrintf(Text(TextId::CatGetAmbiguousName).data(),
                                                 safe.c_str(), paths.c_str()));
    }
    // Here every entry shares one firstSha256, so the first entry stands for all of them; its
    // current sha256 is the fallback.
    const Catalogue::NamedFile& file = files.front();
    // The first-catalogued content is tried before the current one, and the first that is held
    // wins.
    for (const std::string& sha : {file.firstSha256, file.sha256}) {
        // A whole hash used as the prefix with a limit of 1 asks whether exactly that content is
        // held.
        if (!catalogue.HeldRecordHashes(sha, 1).empty()) {
            return {sha, 0};
        }
        if (!catalogue.LastError().empty()) {
            return ReadFailure(catalogue);
        }
    }
    // Both the original and the current content are missing from the store, so the name is known
    // but nothing can be written.
    return Fail(kExitUnknown, FormatPrintf(Text(TextId::CatGetNotKept).data(), safe.c_str(),
                                           file.firstSha256.c_str()));
}

} // namespace

int RunLibraryGet(const CliContext& context, const std::string& setting, const std::string& record,
                  const std::string& out, bool force)
{
    // This runs before the audit is opened, so a refused output path exits 1 without touching the
    // library.
    if (!MayWriteOutput({}, out, force, TextId::CliOutputIsInput)) {
        return 1;
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, setting);
    if (!audit) {
        return 1;
    }
    Catalogue& catalogue = audit->Store();
    const Resolved resolved = Resolve(catalogue, record);
    // An empty hash means Resolve has already printed why; its exit code is passed on as it is.
    if (resolved.sha256.empty()) {
        return resolved.exitCode;
    }
    // The entry is filled in before the read, so failure and success log the same source and
    // output fields.
    AuditEntry entry;
    entry.action = AuditAction::Export;
    entry.sha256 = resolved.sha256;
    entry.changes.push_back({"source", "", "record library"});
    entry.changes.push_back({"output", "", NormalizedPath(out)});
    // Marks the entry failed, logs it and returns the given exit code whatever Record reports.
    auto failed = [&](const std::string& cause, int exitCode) {
        entry.outcome = AuditOutcome::Failed;
        entry.cause = cause;
        audit->Record(entry);
        return exitCode;
    };
    const std::optional<QByteArray> bytes = catalogue.RecordBytes(resolved.sha256);
    if (!bytes) {
        if (catalogue.LastError().empty()) { // dropped by hand since the look-up
            PrintError(
                FormatPrintf(Text(TextId::CatGetUnknown).data(), TerminalSafe(record).c_str()));
            return failed("not kept", kExitUnknown);
        }
        // The cause is copied out for the audit entry, and ReadFailure prints the same error.
        const std::string cause = catalogue.LastError();
        return failed(cause, ReadFailure(catalogue).exitCode);
    }
    const WriteResult written =
        WriteFileAtomically(out, bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!written) {
        PrintError(FormatPrintf(Text(TextId::CliCannotWrite).data(), TerminalSafe(out).c_str(),
                                WriteFailureText(written).c_str()));
        return failed(WriteFailureText(written), 1);
    }
    // The output hash is added only after a successful write, so failed entries never carry it.
    entry.changes.push_back({"output sha256", "", resolved.sha256});
    // If the audit entry cannot be written the exit is 1, even though the file was already
    // written.
    if (!audit->Record(entry)) {
        return 1;
    }
    std::cout << FormatPrintf(Text(TextId::CatGetWritten).data(), TerminalSafe(out).c_str(),
                              resolved.sha256.c_str())
              << '\n';
    return 0;
}
