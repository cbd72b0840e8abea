// The "verify" verb: the tamper check of record files against the hashes the
// catalogue kept when it first saw them, and of their signatures.
#include "audit/AuditActor.h"
#include "audit/AuditTrail.h"
#include "audit/RecordSignatures.h"
#include "audit/Signing.h"
#include "catalogue/Catalogue.h"
#include "catalogue/RecordScan.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <iostream>
#include <memory>

namespace {

// Exit codes beyond 0-3: a modified file outranks one the catalogue lacks.
constexpr int kExitModified = 4;
constexpr int kExitNotCatalogued = 5;
constexpr int kExitUntrustedSignature = 6;

// Catalogue and edition are taken from the global context when the action runs, unless --catalogue
// followed the verb.
struct VerifyCliOptions
{
    std::string catalogue;
    std::vector<std::string> files;
    bool all = false;
    std::string edition;
};

// Checks FILE.sig beside `path`, printing one line per statement. False when
// one is not a valid signature of the file as it is now.
bool CheckSignaturesOf(const std::string& path, AuditTrail* trail)
{
    bool trusted = true;
    // One line is printed per check. A file with no signatures yields no checks and counts as
    // trusted.
    for (const SignatureCheck& c : CheckRecordSignatures(path, trail)) {
        const std::string summary = TerminalSafe(SignatureSummary(c.statement));
        switch (c.state) {
        case SignatureState::Valid:
            std::cout << FormatPrintf(Text(TextId::VerifySigValid).data(), c.line, summary.c_str());
            break;
        case SignatureState::FileChanged:
            std::cout << FormatPrintf(Text(TextId::VerifySigFileChanged).data(), c.line,
                                      summary.c_str());
            break;
        case SignatureState::StatementChanged:
            std::cout << FormatPrintf(Text(TextId::VerifySigStatementChanged).data(), c.line,
                                      summary.c_str());
            break;
        case SignatureState::UnknownKey:
            std::cout << FormatPrintf(Text(TextId::VerifySigUnknownKey).data(), c.line,
                                      c.statement.fingerprint.c_str());
            break;
        case SignatureState::Malformed:
            std::cout << FormatPrintf(Text(TextId::VerifySigMalformed).data(), c.line,
                                      c.why.c_str());
            break;
        }
        std::cout << '\n';
        // Trusted only while every statement so far is Valid; one bad line makes the whole file
        // untrusted.
        trusted = trusted && c.state == SignatureState::Valid;
    }
    return trusted;
}

int RunVerify(const VerifyCliOptions& o)
{
    // Exactly one of FILE and --all is required: both, or neither, ends with exit 2.
    if (o.files.empty() == !o.all) {
        PrintError(FormatPrintf(Text(TextId::CliMissingOption).data(), "FILE, --all"));
        return 2;
    }
    std::string error;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(o.catalogue, &error);
    if (!catalogue) {
        PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
        return 1;
    }
    std::string trailError;
    // A trail that fails to open leaves a null pointer, which each signature check receives as it
    // is.
    const std::unique_ptr<AuditTrail> trail =
        AuditTrail::Open(*catalogue, ThisProcessActor("quorvel-cli", o.edition), &trailError);
    bool signaturesTrusted = true;
    std::vector<VerifyResult> results;
    if (o.all) {
        results = catalogue->VerifyAll();
    } else {
        for (const std::string& file : o.files) {
            results.push_back(catalogue->Verify(file));
        }
    }
    // Modified always sets 4. NotCatalogued (5) and Unreadable (1) only set the code while it is
    // still 0. So Unreadable then NotCatalogued gives 1, and any Modified file gives 4.
    int exitCode = 0;
    for (const VerifyResult& r : results) {
        const std::string path = TerminalSafe(r.path);
        switch (r.state) {
        case VerifyState::Unchanged:
            std::cout << FormatPrintf(Text(TextId::CatVerifyUnchanged).data(), path.c_str())
                      << '\n';
            break;
        case VerifyState::Modified:
            std::cout << FormatPrintf(Text(TextId::CatVerifyModified).data(), path.c_str(),
                                      IsoLocalTimeWithOffset(r.firstIndexed).c_str())
                      << '\n';
            exitCode = kExitModified;
            break;
        case VerifyState::NotCatalogued:
            std::cout << FormatPrintf(Text(TextId::CatVerifyNotCatalogued).data(), path.c_str())
                      << '\n';
            exitCode = exitCode == 0 ? kExitNotCatalogued : exitCode;
            break;
        case VerifyState::Unreadable:
            std::cout << FormatPrintf(Text(TextId::CatVerifyUnreadable).data(), path.c_str())
                      << '\n';
            exitCode = exitCode == 0 ? 1 : exitCode;
            break;
        }
        // Signatures are checked for every readable file, catalogued or not.
        if (r.state != VerifyState::Unreadable) {
            // The check is called before the && so it runs, and prints, even after an earlier file
            // has failed.
            signaturesTrusted = CheckSignaturesOf(r.path, trail.get()) && signaturesTrusted;
        }
    }
    // An untrusted signature replaces any code but 4: a run that would end with 0, 1 or 5 ends
    // with 6.
    if (!signaturesTrusted && exitCode != kExitModified) {
        exitCode = kExitUntrustedSignature;
    }
    return exitCode;
}

} // namespace

// The action reads the context only when it runs, after the whole command line is parsed, so
// global options given after the verb are seen.
void AddVerifyCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<VerifyCliOptions>();
    CLI::App* verify =
        app.add_subcommand("verify", std::string(Text(TextId::CatHelpVerify)) + ". " +
                                         std::string(Text(TextId::VerifyHelpSignatures)));
    verify->add_option("FILE", o->files, std::string(Text(TextId::CatHelpVerifyFiles)));
    verify->add_flag("--all", o->all, std::string(Text(TextId::CatHelpVerifyAll)));
    verify->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));
    verify->callback([o, &context, &action] {
        action = [o, &context] {
            if (o->catalogue.empty()) { // the option after the verb wins
                o->catalogue = context.catalogue;
            }
            // Always the global edition; the verb has no option of its own for it.
            o->edition = context.edition;
            return RunVerify(*o);
        };
    });
}
