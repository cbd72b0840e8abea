// The "sign" verb: electronic signatures of record files with the user's own
// key, each act unlocked by its passphrase.
#include "audit/Signing.h"
#include "catalogue/CataloguePaths.h"
#include "catalogue/RecordScan.h"
#include "cli/CliAudit.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// Exit code for a use the audit settings forbid, such as a missing reason.
constexpr int kExitBadUse = 2;

struct SignCliOptions
{
    std::string catalogue;
    std::vector<std::string> files;
    std::string meaning;
    std::string name;
    std::string reason;
    std::string passphraseFile;
};

// A passphrase typed at the terminal without echo; empty optional when there
// is no terminal. Never standard input: a pipe there would let a script sign
// without anyone typing.
std::optional<std::string> AskTerminal(std::string_view prompt)
{
    // Reads from the controlling terminal directly, so redirected standard input or output has no
    // effect on the prompt.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        return std::nullopt;
    }
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const auto shown = ::write(tty, prompt.data(), prompt.size());
    std::string line;
    char c = 0;
    // Reads one byte at a time up to a newline; end of input or a read error ends the line early,
    // and what was typed so far is still returned.
    while (::read(tty, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    if (isTerminal) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    }
    [[maybe_unused]] const auto newline = ::write(tty, "\n", 1);
    ::close(tty);
    return line;
}

// The first line of the file, without its line break.
std::optional<std::string> ReadPassphraseFile(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    // A trailing carriage return from a file saved with CRLF line endings is dropped so it does
    // not become part of the passphrase.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> Passphrase(const SignCliOptions& o, TextId prompt)
{
    // A passphrase file, when given, replaces every prompt, including the confirmation of a new
    // key in KeyOf.
    if (!o.passphraseFile.empty()) {
        std::optional<std::string> text = ReadPassphraseFile(o.passphraseFile);
        if (!text) {
            PrintError(FormatPrintf(Text(TextId::SignKeyFailed).data(),
                                    (o.passphraseFile + ": " + std::strerror(errno)).c_str()));
        }
        return text;
    }
    std::optional<std::string> text = AskTerminal(Text(prompt));
    if (!text) {
        PrintError(std::string(Text(TextId::SignNoTerminal)));
    }
    return text;
}

// The user's sealed key; made on first use, with a passphrase asked twice
// at the terminal (or taken from the file).
std::optional<SealedKey> KeyOf(const SignCliOptions& o, std::string* passphrase)
{
    const std::filesystem::path file = DefaultKeyFile();
    std::string error;
    // ReadKeyFile returning no key with an empty error means there is no key yet; any error text
    // is a real failure and stops here.
    std::optional<SealedKey> key = ReadKeyFile(file, &error);
    if (!key && !error.empty()) {
        PrintError(FormatPrintf(Text(TextId::SignKeyFailed).data(), error.c_str()));
        return std::nullopt;
    }
    const bool fresh = !key;
    const std::optional<std::string> typed =
        Passphrase(o, fresh ? TextId::SignNewPassphrasePrompt : TextId::SignPassphrasePrompt);
    if (!typed) {
        return std::nullopt;
    }
    // An empty passphrase is refused both for a new key and for an existing one.
    if (typed->empty()) {
        PrintError(std::string(Text(TextId::SignEmptyPassphrase)));
        return std::nullopt;
    }
    *passphrase = *typed;
    if (!fresh) {
        return key;
    }
    // A new key's passphrase is confirmed only when it was typed; a passphrase file is taken as it
    // stands.
    if (o.passphraseFile.empty()) {
        const std::optional<std::string> again = AskTerminal(Text(TextId::SignRepeatPrompt));
        if (!again || *again != *typed) {
            PrintError(std::string(Text(TextId::SignPassphrasesDiffer)));
            return std::nullopt;
        }
    }
    SealedKey made;
    // An error left empty after a failure means the failure came from MakeSealedKey rather than
    // from writing the file.
    if (!MakeSealedKey(*typed, KdfCost::Interactive(), &made) ||
        !WriteKeyFile(file, made, &error)) {
        PrintError(FormatPrintf(Text(TextId::SignKeyFailed).data(),
                                error.empty() ? "out of memory" : error.c_str()));
        return std::nullopt;
    }
    // Printed to stderr so that stdout carries only the per-file results.
    std::cerr << FormatPrintf(Text(TextId::SignNewKey).data(),
                              SigningFingerprint(made.publicKey).c_str(), file.c_str())
              << '\n';
    return made;
}

int RunSign(const CliContext& context, const SignCliOptions& o)
{
    SignMeaning meaning = SignMeaning::Reviewed;
    // The return value is not checked; --meaning is limited to four names by the option check, and
    // Reviewed stays as the default.
    SignMeaningFromName(o.meaning, &meaning);
    std::vector<std::pair<std::string, std::string>> files; // path, sha256
    // Every file is hashed before anything else happens, so one unreadable file stops the command
    // before the audit trail is opened or a passphrase is asked for.
    for (const std::string& file : o.files) {
        const std::string sha256 = Sha256OfFile(file);
        if (sha256.empty()) {
            PrintError(
                FormatPrintf(Text(TextId::SignFailed).data(), file.c_str(), "cannot be read"));
            return 1;
        }
        files.emplace_back(NormalizedPath(file), sha256);
    }
    const std::unique_ptr<CliAudit> audit = CliAudit::Open(context, o.catalogue);
    if (!audit) {
        return 1;
    }
    // Checked before the passphrase is asked, so a signing without a required reason exits 2
    // without prompting.
    if (o.reason.empty() && audit->Trail().ReasonRequired()) {
        PrintError(std::string(Text(TextId::SignReasonRequired)));
        return kExitBadUse;
    }
    std::string passphrase;
    const std::optional<SealedKey> key = KeyOf(o, &passphrase);
    if (!key) {
        return 1;
    }
    SecretKey secret;
    std::string error;
    const std::string fingerprint = SigningFingerprint(key->publicKey);
    if (!UnsealKey(*key, passphrase, &secret, &error)) {
        PrintError(FormatPrintf(Text(TextId::SignKeyFailed).data(), error.c_str()));
        // A passphrase that fails to unseal the key is audited as a failed signing of each file,
        // naming the key's fingerprint.
        for (const auto& [path, sha256] : files) {
            AuditEntry entry;
            entry.action = AuditAction::Sign;
            entry.outcome = AuditOutcome::Failed;
            entry.file = path;
            entry.sha256 = sha256;
            entry.changes.push_back({"key", "", fingerprint});
            entry.cause = error;
            audit->Record(entry);
        }
        return 1;
    }
    // The passphrase text is overwritten with zero bytes once the key is unsealed.
    passphrase.assign(passphrase.size(), '\0');
    const AuditActor& actor = audit->Trail().Actor();
    // The public key is registered with the signer's name and system user before any statement is
    // stored.
    if (!audit->Trail().RegisterKey(
            {fingerprint, key->publicKey, o.name, actor.osUser, NowUtcMs()})) {
        PrintError(FormatPrintf(Text(TextId::AuditCannotWrite).data(),
                                audit->Trail().LastError().c_str()));
        return 1;
    }
    int exitCode = 0;
    for (const auto& [path, sha256] : files) {
        SignatureStatement statement;
        statement.sha256 = sha256;
        statement.meaning = meaning;
        statement.name = ValidUtf8(o.name);
        // Whole seconds, from milliseconds: 1700000000123 ms becomes 1700000000.
        statement.utcSeconds = NowUtcMs() / 1000;
        statement.offsetSec = LocalOffsetSeconds(statement.utcSeconds);
        statement.fingerprint = fingerprint;
        statement.reason = ValidUtf8(o.reason);
        SignStatement(statement, secret);
        const std::string line = StatementLine(statement);

        AuditEntry entry;
        entry.action = AuditAction::Sign;
        entry.file = path;
        entry.sha256 = sha256;
        entry.changes = {{"meaning", "", std::string(SignMeaningName(meaning))},
                         {"name", "", statement.name},
                         {"key", "", fingerprint}};
        entry.reason = statement.reason;
        // The library first: a statement beside the file that the library
        // never heard of would be a signature without its trail.
        if (!audit->Trail().StoreSignature(line, sha256, path) || !audit->Record(entry)) {
            PrintError(FormatPrintf(Text(TextId::SignFailed).data(), path.c_str(),
                                    audit->Trail().LastError().c_str()));
            return 1;
        }
        // If the line cannot be appended beside the file, that is audited as a second, failed
        // entry; the command moves on to the next file and exits 1 at the end.
        if (!AppendSignatureLine(SignatureFileOf(path), line, &error)) {
            PrintError(FormatPrintf(Text(TextId::SignFailed).data(), path.c_str(), error.c_str()));
            entry.outcome = AuditOutcome::Failed;
            entry.cause = error;
            audit->Record(entry);
            exitCode = 1;
            continue;
        }
        // The path and summary pass through TerminalSafe before being printed.
        std::cout << FormatPrintf(Text(TextId::SignDone).data(), TerminalSafe(path).c_str(),
                                  TerminalSafe(SignatureSummary(statement)).c_str())
                  << '\n';
    }
    return exitCode;
}

} // namespace

void AddSignCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<SignCliOptions>();
    CLI::App* sign = app.add_subcommand("sign", std::string(Text(TextId::SignHelp)));
    // Takes one or more files; each is signed with a statement of its own.
    sign->add_option("FILE", o->files, std::string(Text(TextId::SignHelpFiles)))->required();
    sign->add_option("--meaning", o->meaning, std::string(Text(TextId::SignHelpMeaning)))
        ->required()
        ->check(CLI::IsMember({"reviewed", "approved", "responsible", "authored"}));
    sign->add_option("--name", o->name, std::string(Text(TextId::SignHelpName)))->required();
    sign->add_option("--reason", o->reason, std::string(Text(TextId::SignHelpReason)));
    sign->add_option("--passphrase-file", o->passphraseFile,
                     std::string(Text(TextId::SignHelpPassphraseFile)));
    sign->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));
    // Lets global options appear after the verb.
    sign->fallthrough();
    sign->callback(
        [o, &context, &action] { action = [o, &context] { return RunSign(context, *o); }; });
}
