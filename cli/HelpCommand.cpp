// The "help" verb: the tool's or one verb's usage, and the manual page.
// The manual page is built from the same option table the parser uses, so it
// cannot drift from what the tool accepts; only the prose around it lives here.
#include "cli/Commands.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// One line of the manual page's EXAMPLES section, written in the order of kExamples.
struct VerbExample
{
    std::string_view verb;
    std::string_view command;
    std::string_view meaning;
};

constexpr VerbExample kExamples[] = {
    {"info", "quorvel-cli info run1.LQRec", "Show what a record file holds."},
    {"list", "quorvel-cli list", "Number the attached instruments for --device."},
    {"list", "quorvel-cli --simulate LQ310,LQ4720 list",
     "Try the verbs without hardware, against two simulated instruments."},
    {"status", "quorvel-cli --device 2 status",
     "Read the second instrument of 'list' when several are attached."},
    {"params", "quorvel-cli params", "Show the parameters the next logging run will use."},
    {"download", "quorvel-cli --yes download -o run1.LQRec",
     "Stop the recording and save the recorded run without being asked."},
    {"set-time", "quorvel-cli set-time", "Set the instrument's clock to this computer's time."},
    {"stop", "quorvel-cli --yes stop", "Stop a running recording."},
    {"export", "quorvel-cli export run1.LQRec -o run1.xlsx --days 7",
     "Export the last seven days of a record as a workbook."},
    {"export", "quorvel-cli export run1.LQRec -o march.txt --from 2024-03-01 --to 2024-03-31",
     "Export one month as UTF-16 text."},
    {"stats", "quorvel-cli stats run1.LQRec --days 7 --json",
     "Summarise the last seven days of a record as one JSON object."},
    {"stats", "quorvel-cli stats run1.LQRec --activation-energy 100",
     "Show the statistics with the mean kinetic temperature for 100 kJ/mol."},
    {"library", "quorvel-cli library add ~/records", "Catalogue every record file under a folder."},
    {"library",
     "quorvel-cli --catalogue postgresql://lab@db.example/records library list --excursions",
     "List the runs that went beyond a limit from the team's shared record library."},
    {"library",
     "quorvel-cli --catalogue postgresql://lab@db.example/records library get 3f2a9c01 -o "
     "run1.LQRec",
     "Write out a record the team's library keeps, though its file is on another computer."},
    {"verify", "quorvel-cli verify --all",
     "Check every catalogued file; exit code 4 when one changed since it was first catalogued."},
    {"sign",
     "quorvel-cli sign run1.LQRec --meaning approved --name \"Jane Doe\" --reason \"batch "
     "released\"",
     "Sign a record after typing the key's passphrase; the statement goes into the library and "
     "into run1.LQRec.sig."},
    {"verify", "quorvel-cli verify run1.LQRec",
     "Check a record against its first hash and every signature beside it."},
    {"audit", "quorvel-cli audit list --serial SN0001 --since 2026-12-01",
     "List what was done with one instrument since the first of December."},
    {"audit", "quorvel-cli audit verify",
     "Check the audit trail's hash chain; exit code 4 names the first entry that was changed, "
     "removed or moved."},
    {"params", "quorvel-cli params --json > cold-room.json",
     "Save the instrument's parameters as a template to edit and apply to others."},
    {"params", "quorvel-cli --yes params --apply cold-room.json --serial 'CR{n:3}'",
     "Write a template's parameters with the next running number in the serial number."},
    {"collect",
     "quorvel-cli collect --into ~/loggers --template cold-room.json --restart --set-time",
     "Collect every instrument plugged in until Ctrl+C: save, verify, catalogue and start the "
     "next run."},
    {"collect", "quorvel-cli collect --once --into ~/loggers",
     "Collect the runs of the instruments attached now, then exit."},
    {"serve", "quorvel-cli --catalogue postgresql://lab@db.example/records serve",
     "Show the team's library, runs, studies and audit trail to web browsers on this computer "
     "(http://127.0.0.1:8080/)."},
    {"serve", "quorvel-cli serve --add-user ann",
     "Let ann sign in when the server listens beyond this computer (with --tls-cert and "
     "--tls-key)."},
};

// The four description paragraphs are fixed prose. Only the option lists and the synopses come
// from the parser.
constexpr std::string_view kAuditTrail =
    "Every verb that acts (connecting to an instrument, reading or writing its parameters, "
    "setting its clock, stopping it, a download, an export, a report, a signature, adding to "
    "the library), and every such act that fails or is cancelled, appends an entry to the audit "
    "trail kept in the record library: the UTC time with the local offset, the account and "
    "host (and the database role on PostgreSQL), the program, its version and edition, the "
    "action, the instrument or file with its SHA-256, old and new values, and the reason given. "
    "Each entry holds the SHA-256 of its canonical text (audit list --json prints that text) "
    "chained to the previous entry's hash, so audit verify finds an entry edited, removed or "
    "moved. When the trail cannot be written the verb does nothing and says why.";

constexpr std::string_view kSignatures =
    "sign makes a signature with the user's Ed25519 key, made on first use with the private "
    "half sealed by a passphrase (Argon2id) in ~/.local/share/quorvel/signing-key, mode 0600; "
    "the public key and the printed name are registered in the library. A signature covers the "
    "file's SHA-256, the meaning, the printed name, the UTC time and the key's fingerprint in "
    "one statement, one line of FILE.sig. The passphrase is typed at the terminal for each "
    "signing, or read from --passphrase-file; never from the command line. An inspector with "
    "only this tool runs audit verify, audit list, and verify FILE, which reports each "
    "signature as valid, invalid (the file or the statement changed) or of an unknown key.";

constexpr std::string_view kDescription =
    "quorvel-cli reads the record files (.LQRec) of the data loggers and talks to the instruments "
    "attached over USB. Each run does one thing, named by its verb. The tool's own options come "
    "before the verb; the verbs that talk to an instrument also accept them after it.";

constexpr std::string_view kQuestions =
    "Where the desktop program asks for confirmation (for example before a download stops a "
    "running recording), the tool asks on the terminal and takes y as OK. --yes answers OK "
    "without asking. Without a terminal and without --yes the question counts as Cancel and the "
    "verb fails.";

constexpr std::string_view kFooter =
    "The tool's own options (quorvel-cli --help) go before the verb.";

// Text for a roff line: backslashes and minus signs escaped, and a leading
// dot or quote kept from being read as a request.
std::string Roff(std::string_view text)
{
    std::string out;
    // A roff line that begins with a dot or an apostrophe is read as a request, so the zero-width
    // escape \& is put in front. For example ".LQRec" becomes "\&.LQRec".
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        out += "\\&";
    }
    for (const char c : text) {
        if (c == '\\') {
            // \e prints a literal backslash.
            out += "\\e";
        } else if (c == '-') {
            // \- gives a true minus sign, so an option such as "-o" is written "\-o" and can be
            // searched and copied as typed.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// The parser's help strings are phrases; on the page they read as sentences.
std::string Sentence(std::string text)
{
    // An empty text stays empty, with no lone dot. "Record file (.LQRec)" becomes "Record file
    // (.LQRec)." and is then escaped.
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return Roff(text);
}

std::string Bold(std::string_view text)
{
    // \fR switches back to roman, so the text that follows is not left in bold. Italic works the
    // same way with \fI.
    return "\\fB" + Roff(text) + "\\fR";
}

std::string Italic(std::string_view text)
{
    return "\\fI" + Roff(text) + "\\fR";
}

bool IsHelpFlag(const CLI::App& app, const CLI::Option* option)
{
    // The help flag is matched by pointer, whatever names it was given.
    return option == app.get_help_ptr();
}

// "INT:POSITIVE" and "TEXT:{en,zh}" carry their checks; the option's own help
// already says what is allowed, so the page shows the plain kind.
std::string ValueName(const CLI::Option& option)
{
    const std::string type = option.get_type_name();
    // When there is no colon, find returns npos and the whole type name is kept.
    return type.substr(0, type.find(':'));
}

std::vector<std::string> Split(const std::string& names)
{
    std::vector<std::string> parts;
    std::stringstream in(names);
    // "-o,--output" gives {"-o", "--output"}; an empty string gives no parts.
    for (std::string part; std::getline(in, part, ',');) {
        parts.push_back(part);
    }
    return parts;
}

std::string OptionTerm(const CLI::Option& option)
{
    if (option.get_positional()) {
        // A positional argument is shown only by its name, in italics, with no value kind.
        return Italic(option.get_name(true));
    }
    std::string term;
    // All names of the option are listed in bold and joined by ", ".
    for (const std::string& name : Split(option.get_name(false, true))) {
        term += (term.empty() ? "" : ", ") + Bold(name);
    }
    // A flag takes no value, so its type size is zero and no value kind follows it.
    if (option.get_type_size() != 0) {
        term += " " + Italic(ValueName(option));
    }
    return term;
}

// Lists the options of `owner` that are in `set`, in the order they were declared.
std::string NamesIn(const CLI::App& owner, const std::set<CLI::Option*>& set)
{
    std::string names;
    // Walking the owner's own options keeps the declared order rather than the set's pointer
    // order. Options in the set that the owner does not hold are never listed.
    for (const CLI::Option* option : owner.get_options()) {
        // The set holds non-const pointers, so the const pointer from get_options is cast only for
        // the lookup.
        if (set.count(const_cast<CLI::Option*>(option)) != 0) {
            names += (names.empty() ? "" : ", ") + Bold(option->get_name());
        }
    }
    return names;
}

void WriteOptions(std::ostream& out, const CLI::App& owner)
{
    for (const CLI::Option* option : owner.get_options()) {
        // The help flag is skipped because WriteManPage writes -h/--help once by hand at the head
        // of OPTIONS.
        if (IsHelpFlag(owner, option)) {
            continue;
        }
        // Each option becomes a .TP paragraph: the term on one line, then its help as a sentence
        // with the extra notes on the next.
        out << ".TP\n" << OptionTerm(*option) << '\n' << Sentence(option->get_description());
        // Positional arguments are not marked Required here; the synopsis already shows them
        // without brackets.
        if (option->get_required() && !option->get_positional()) {
            out << " Required.";
        }
        const std::string needs = NamesIn(owner, option->get_needs());
        if (!needs.empty()) {
            out << " Needs " << needs << '.';
        }
        const std::string excludes = NamesIn(owner, option->get_excludes());
        if (!excludes.empty()) {
            out << " Not with " << excludes << '.';
        }
        out << '\n';
    }
}

std::string Synopsis(const CLI::App& verb)
{
    std::string line =
        Bold("quorvel-cli") + " [" + Italic("OPTIONS") + "] " + Bold(verb.get_name());
    bool optional = false;
    for (const CLI::Option* option : verb.get_options()) {
        if (IsHelpFlag(verb, option) || option->get_positional()) {
            continue;
        }
        // Required named options are spelled out with their first name and value kind. All
        // optional ones fold into one [VERB-OPTIONS].
        if (option->get_required()) {
            line += " " + Bold(Split(option->get_name(false, true)).front());
            if (option->get_type_size() != 0) {
                line += " " + Italic(ValueName(*option));
            }
        } else {
            optional = true;
        }
    }
    if (optional) {
        line += " [" + Italic("VERB-OPTIONS") + "]";
    }
    // Positionals come last in declared order, bracketed when optional. For export this gives
    // "quorvel-cli [OPTIONS] export -o TEXT [VERB-OPTIONS] FILE".
    for (const CLI::Option* option : verb.get_options()) {
        if (option->get_positional()) {
            const std::string name = Italic(option->get_name(true));
            line += option->get_required() ? " " + name : " [" + name + "]";
        }
    }
    return line;
}

void WriteManPage(std::ostream& out, CLI::App& app)
{
    // The page opens with the .TH title and the sections NAME, SYNOPSIS and DESCRIPTION. The
    // -h/--help entry is written here, ahead of the tool's own options.
    out << ".TH QUORVEL\\-CLI 1 \"\" \"Quorvel\" \"User Commands\"\n"
        << ".SH NAME\nquorvel\\-cli \\- " << Roff(app.get_description()) << '\n'
        << ".SH SYNOPSIS\n"
        << Bold("quorvel-cli") << " [" << Italic("OPTIONS") << "] " << Italic("VERB") << " ["
        << Italic("VERB-OPTIONS") << "] [" << Italic("ARGUMENTS") << "]\n.br\n"
        << Bold("quorvel-cli help") << " [" << Italic("VERB") << "]\n"
        << ".SH DESCRIPTION\n"
        << Roff(kDescription) << "\n.PP\n"
        << Roff(kQuestions) << "\n.PP\n"
        << Roff(kAuditTrail) << "\n.PP\n"
        << Roff(kSignatures) << '\n'
        << ".SH OPTIONS\n"
        << ".TP\n"
        << Bold("-h") << ", " << Bold("--help")
        << "\nShow the usage of the tool, or of the verb it follows.\n";
    WriteOptions(out, app);

    out << ".SH VERBS\n";
    // An empty filter returns every top-level verb in the order added. The list includes help
    // itself, since the page is built at run time after all verbs exist.
    for (const CLI::App* verb : app.get_subcommands({})) {
        out << ".SS " << Roff(verb->get_name()) << '\n'
            << Synopsis(*verb) << "\n.PP\n"
            << Sentence(verb->get_description()) << '\n';
        WriteOptions(out, *verb);
    }

    // This is hand-written prose and must be kept in step with the exit codes the Run functions
    // return, such as 2 for a rejected range.
    out << ".SH EXIT STATUS\n"
        << ".TP\n0\nThe verb did its work.\n"
        << ".TP\n1\nA file or the instrument could not be used, or a question was answered "
           "with Cancel; a message on standard error says why.\n"
        << ".TP\n2\nThe command line was not accepted: a verb that is not known, a missing, "
           "unknown or conflicting option, or a value out of range (a day that does not exist, "
           "--device 0). One line on standard error says what, in the edition's language.\n"
        << ".TP\n3\nThe range given to stats holds no sample; the empty figures are still "
           "printed.\n"
        << ".TP\n4\nverify: a file changed since it was first catalogued; audit verify: the "
           "trail's chain is broken (the first bad entry is named).\n"
        << ".TP\n5\nverify: a file is not in the record library.\n"
        << ".TP\n6\nverify: a signature beside a file is invalid, malformed or made with a key "
           "the library does not know.\n";

    // Every example is printed, grouped by its position in kExamples; the verb field is not used
    // here.
    out << ".SH EXAMPLES\n";
    for (const VerbExample& example : kExamples) {
        out << ".TP\n" << Bold(example.command) << '\n' << Roff(example.meaning) << '\n';
    }

    // These paths are fixed text on the page and are not read from the code that uses the files.
    out << ".SH FILES\n"
        << ".TP\n"
        << Italic("lib/udev/rules.d/70-quorvel.rules")
        << "\nUnder the installation prefix: gives the user logged in at the seat access to "
           "the instruments, so that no verb needs root.\n"
        << ".TP\n"
        << Italic("~/.local/share/quorvel/catalogue.sqlite")
        << "\nThe record library (with the audit trail) that the verbs use unless --catalogue or "
           "QUORVEL_CATALOGUE names another one (an SQLite file or a postgresql:// URL).\n"
        << ".TP\n"
        << Italic("~/.local/share/quorvel/signing-key")
        << "\nThe user's signing key: the public key and the secret key sealed with the "
           "passphrase; readable by its owner only.\n"
        << ".TP\n"
        << Italic("FILE.sig") << "\nThe signatures of FILE, one statement a line.\n"
        << ".SH SEE ALSO\n"
        << Bold("quorvel") << " and " << Bold("quorvel-zh") << ", the desktop programs of the "
        << "English and Chinese editions.\n";
}

CLI::App* FindVerb(CLI::App& app, const std::string& name)
{
    for (CLI::App* verb : app.get_subcommands({})) {
        if (verb->get_name() == name) {
            return verb;
        }
    }
    return nullptr;
}

struct HelpOptions
{
    std::string verb;
    bool man = false;
};

int RunHelp(CLI::App& app, const HelpOptions& options)
{
    // --man wins over any VERB given with it.
    if (options.man) {
        WriteManPage(std::cout, app);
        return 0;
    }
    if (options.verb.empty()) {
        // app.help() would show the help of the verb just parsed, which is "help".
        std::cout << app.get_formatter()->make_help(&app, app.get_name(),
                                                    CLI::AppFormatMode::Normal);
        return 0;
    }
    CLI::App* verb = FindVerb(app, options.verb);
    if (verb == nullptr) {
        PrintError(FormatPrintf(Text(TextId::CliUnknownVerb).data(), options.verb.c_str()));
        // An unknown verb counts as a command-line error, hence exit 2 as the page documents.
        return 2;
    }
    // Passing the tool's name as prefix makes the usage line read "quorvel-cli VERB ...".
    std::cout << verb->help(app.get_name());
    return 0;
}

} // namespace

void AddHelpCommand(CLI::App& app, CliContext& /*context*/, CliAction& action)
{
    // Only verbs added before this call get the footer, so AddHelpCommand must run after the other
    // Add functions. A footer a verb already set is kept, and help itself, added below, gets none.
    for (CLI::App* verb : app.get_subcommands({})) {
        if (verb->get_footer().empty()) {
            verb->footer(std::string(kFooter));
        }
    }
    auto options = std::make_shared<HelpOptions>();
    CLI::App* help = app.add_subcommand(
        "help", "Show the usage of the tool or of one verb, or print the manual page");
    help->add_option("VERB", options->verb, "The verb to describe");
    help->add_flag("--man", options->man, "Print the manual page (roff) on standard output");
    // The app is captured by reference, so it must outlive the stored action.
    help->callback(
        [&app, &action, options] { action = [&app, options] { return RunHelp(app, *options); }; });
}
