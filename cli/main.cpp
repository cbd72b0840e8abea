#include "catalogue/CatalogueLocation.h"
#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "diag/Log.h"
#include "model/AtomicFile.h"
#include "model/TextFormat.h"
#include "model/Texts.h"

#include <CLI/CLI.hpp>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string_view>
#include <vector>

void PrintError(const std::string& message)
{
    std::cerr << "quorvel-cli: " << message << '\n';
}

namespace {

// Qt's own notes (no XDG_RUNTIME_DIR on a headless machine, a driver's
// remark) are not the tool's messages: they go to the log, never to the
// terminal, whose lines scripts read.
void QtMessagesToLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (diag::Enabled()) {
        const diag::Level level = type == QtDebugMsg || type == QtInfoMsg ? diag::Level::Info
                                  : type == QtWarningMsg                  ? diag::Level::Warning
                                                                          : diag::Level::Error;
        diag::Write(level, "qt", text.toStdString());
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

// An interrupted export or download leaves no temporary file behind; the
// signal then ends the program as it would have.
void RemoveTemporariesAndDie(int signal)
{
    RemoveLiveTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The edition is an option like any other, but a command line that does not
// parse still deserves its message in the edition asked for.
Edition EditionOf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--edition=zh" ||
            (arg == "--edition" && i + 1 < argc && std::string_view(argv[i + 1]) == "zh")) {
            return Edition::Chinese;
        }
    }
    return Edition::English;
}

// The first word that is neither an option nor an option's value: the verb.
std::string VerbOf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--edition" || arg == "--simulate" || arg == "--simulate-control" ||
            arg == "--device" || arg == "--catalogue") {
            ++i;
        } else if (!arg.empty() && arg.front() != '-') {
            return std::string(arg);
        }
    }
    return {};
}

bool IsVerb(const CLI::App& app, const std::string& name)
{
    for (const CLI::App* verb : app.get_subcommands({})) {
        if (verb->get_name() == name) {
            return true;
        }
    }
    return false;
}

// The option names a parser message mentions ("--days", "FILE"), so the
// message can be said again in the edition's language.
std::string NamesIn(const std::string& message)
{
    std::istringstream words(message);
    std::string names;
    for (std::string word; words >> word;) {
        while (!word.empty() && std::strchr(",.:;[]", word.back()) != nullptr) {
            word.pop_back();
        }
        const bool option = word.size() > 1 && word.front() == '-';
        const bool positional =
            word.size() > 1 &&
            word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos;
        if (option || positional) {
            names += (names.empty() ? "" : ", ") + word;
        }
    }
    return names;
}

std::string WithNames(TextId id, const std::string& names)
{
    return FormatPrintf(Text(id).data(), names.c_str());
}

template <class Kind> bool Is(const CLI::ParseError& e)
{
    return dynamic_cast<const Kind*>(&e) != nullptr;
}

// A verb that only groups others ("library") given alone: its usage is the
// useful answer. Null for any other failure.
const CLI::App* VerbWithoutItsSubVerb(const CLI::App& app, const CLI::ParseError& e)
{
    if (!Is<CLI::RequiredError>(e)) {
        return nullptr;
    }
    for (const CLI::App* verb : app.get_subcommands()) {
        if (verb->get_require_subcommand_min() > 0 && verb->get_subcommands().empty()) {
            return verb;
        }
    }
    return nullptr;
}

// One line, in the edition's language, for a command line that does not parse.
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& e, int argc, char** argv)
{
    const std::string verb = VerbOf(argc, argv);
    if (!verb.empty() && !IsVerb(app, verb)) {
        return WithNames(TextId::CliUnknownVerb, verb);
    }
    const std::string what = e.what();
    const std::string names = NamesIn(what);
    const bool required = Is<CLI::RequiredError>(e);
    if (required && verb.empty()) {
        return std::string(Text(TextId::CliNoVerb));
    }
    if (names.empty()) {
        return std::string(Text(TextId::CliBadArguments));
    }
    if (required) {
        return WithNames(TextId::CliMissingOption, names);
    }
    if (Is<CLI::ValidationError>(e) || Is<CLI::ConversionError>(e)) {
        return WithNames(TextId::CliBadValue, names.substr(0, names.find(',')));
    }
    if (Is<CLI::ExcludesError>(e)) {
        return WithNames(TextId::CliExcludedOptions, names);
    }
    if (Is<CLI::RequiresError>(e)) {
        return WithNames(TextId::CliNeedsOption, names);
    }
    if (Is<CLI::ExtrasError>(e)) {
        return WithNames(TextId::CliUnknownOption, names);
    }
    return std::string(Text(TextId::CliBadArguments));
}

// Every record library the command line names (before or after the verb), or
// else the environment's for the verbs that use one, checked before any verb
// runs: a mistyped URL would otherwise be taken as a path, its folders made
// and its password shown. False, said with the password masked, when one is
// no catalogue.
bool CataloguesUsable(int argc, char** argv)
{
    constexpr std::string_view kJoined = "--catalogue=";
    std::vector<std::string> named;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--catalogue" && i + 1 < argc) {
            named.emplace_back(argv[++i]);
        } else if (arg.starts_with(kJoined)) {
            named.emplace_back(arg.substr(kJoined.size()));
        }
    }
    std::string source;
    const std::string verb = VerbOf(argc, argv);
    if (const char* env = std::getenv("QUORVEL_CATALOGUE");
        named.empty() && env != nullptr && *env != '\0' && verb != "list" && verb != "info" &&
        verb != "stats" && verb != "help") {
        named.emplace_back(env);
        source = "QUORVEL_CATALOGUE=";
    }
    for (const std::string& setting : named) {
        if (!setting.empty() && !ParseCatalogueLocation(setting)) {
            const std::string shown = source + MaskedCatalogueSetting(setting);
            PrintError(FormatPrintf(Text(TextId::CatNotALocation).data(), shown.c_str()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QtMessagesToLog);
    CLI::App app{"Quorvel command-line tool: read record files and talk to the data loggers"};
    app.require_subcommand(1);
    CliContext context;
    app.add_option("--edition", context.edition, "Language edition of the texts: en or zh")
        ->check(CLI::IsMember({"en", "zh"}));
    bool verbose = false;
    app.add_flag("--verbose", verbose,
                 "Log why exchanges with the instrument fail, on standard error and in "
                 "~/.local/state/quorvel/quorvel.log (also QUORVEL_LOG=1)");

    // Verbs take their help texts from the catalogue as they register.
    SetEdition(EditionOf(argc, argv));
    app.add_option("--catalogue", context.catalogue, std::string(Text(TextId::CatHelpCatalogue)));
    CliAction action;
    AddInfoCommand(app, context, action);
    AddDeviceCommands(app, context, action);
    AddExportCommand(app, context, action);
    AddStatsCommand(app, context, action);
    AddStudyCommand(app, context, action);
    AddReportCommand(app, context, action);
    AddLibraryCommand(app, context, action);
    AddVerifyCommand(app, context, action);
    AddAuditCommand(app, context, action);
    AddSignCommand(app, context, action);
    AddServeCommand(app, context, action);
    AddHelpCommand(app, context, action);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e); // --help
    } catch (const CLI::ParseError& e) {
        SetEdition(EditionOf(argc, argv));
        if (const CLI::App* verb = VerbWithoutItsSubVerb(app, e)) {
            std::cerr << verb->help();
            return 2;
        }
        PrintError(ParseErrorText(app, e, argc, argv));
        return 2;
    }
    SetEdition(context.edition == "zh" ? Edition::Chinese : Edition::English);
    if (!CataloguesUsable(argc, argv)) {
        return 2;
    }
    diag::Configure(verbose);
    std::signal(SIGINT, RemoveTemporariesAndDie);
    std::signal(SIGTERM, RemoveTemporariesAndDie);
    return action ? action() : 0;
}
